// What the matrix shows an author should look at: values of a section that are
// wrong on every machine, sections that apply on no machine, machines left out
// between updated ones, and targets two sections fill from different sources
// on one machine.
#pragma once

#include <vector>

#include "common/control_reader.h"
#include "platform/mbcs.h"
#include "tools/vtcheck/matrix/matrix.h"

namespace vtcheck {

// Marks the dead sections and the gap cells of matrix, and lists every finding.
// control: the file matrix was built from, whose [Control] holds on every machine.
std::vector<CMatrixFinding> FindFindings(CMatrix& matrix, const vt::CControlReader& control,
                                         const vt::CCharRules& rules);

} // namespace vtcheck
