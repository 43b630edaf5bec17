// The entry sections of the matrix, each read once, before each cell plans
// those that apply there.
#pragma once

#include "engine/control/entry_section.h"
#include "engine/run_context.h"
#include "tools/vtcheck/matrix/matrix.h"

namespace vtcheck {

CMatrixSection DescribeSection(const vt::CEntrySection& entry);

} // namespace vtcheck
