// The [Control] settings that the updater program reads before it calls the library.
#pragma once

#include "tools/vtcheck/report.h"

namespace vtcheck {

// controlFile is a full path; the program lies beside its control file.
CControlReport ReadControlSettings(const char* controlFile, int reboot);

} // namespace vtcheck
