// What the matrix shows an author should look at: sections that apply on no
// machine, machines left out between updated ones, and targets two sections
// fill from different sources on one machine.
#pragma once

#include <vector>

#include "tools/vtcheck/matrix/matrix.h"

namespace vtcheck {

// Marks the dead sections and the gap cells of matrix, and lists every finding.
std::vector<CMatrixFinding> FindFindings(CMatrix& matrix);

} // namespace vtcheck
