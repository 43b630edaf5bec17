// The section names a profile file holds.
#pragma once

#include "platform/app.h"

namespace vtcheck {

// In the order of the file; empty when it has none or cannot be read.
vt::CStringArray ReadSectionNames(const char* file);

} // namespace vtcheck
