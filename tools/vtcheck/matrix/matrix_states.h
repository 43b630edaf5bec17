// The columns of the matrix: every installed-product state the control file's
// version and device checks tell apart.
#pragma once

#include <string>
#include <vector>

#include "engine/control/entry_section.h"
#include "engine/run_context.h"
#include "tools/vtcheck/matrix/matrix.h"

namespace vtcheck {

// The installed versions an AvailableVer item stands for in a generation: the
// version it names ('*' taken as 0; for generation 3, whose version is the
// About file's leading digits, its dots left out, and nothing when it holds
// anything but digits), and one on either side of it; then the versions at the
// edges of what the version check accepts of it (vt::VersionsAtEdges).
std::vector<std::string> VersionsNear(const std::string& item, int generation);

// The version one step up (+1) or down (-1), its digits counted as one number
// and every other character kept in place: 4.09 gives 4.10 and 4.08. False
// when there is no digit, or nothing below.
bool StepVersion(const std::string& version, int step, std::string& out);

// Versions in the order of their numbers: 4.9 before 4.10.
bool VersionBefore(const std::string& a, const std::string& b);

// No product; then for each generation its versions in order, each without a
// device and with each device a section names (its models on its ports) where
// that section applies by its version. At most 150 columns a generation, in
// that order; leftOut counts the others.
std::vector<CProductState> ProductStates(const std::vector<vt::CEntrySection>& entries,
                                         const vt::CRunContext& context, size_t& leftOut);

} // namespace vtcheck
