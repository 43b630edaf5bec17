// The report as text for people: one fact a line, indented by what it belongs
// to. The lines are described in docs/vtcheck.md (The text).
#pragma once

#include "tools/vtcheck/report/report.h"

namespace vtcheck {

// listAll: every skipped section on a line of its own, however many there are
// (Vtcheck --all); otherwise more than a screenful are told by their reasons.
std::string RenderText(const CCheckReport& report, bool listAll = false);

} // namespace vtcheck
