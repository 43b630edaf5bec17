// The report as text for people: one fact a line, indented by what it belongs
// to. The lines are described in docs/vtcheck.md (The text).
#pragma once

#include "tools/vtcheck/report.h"

namespace vtcheck {

std::string RenderText(const CCheckReport& report);

} // namespace vtcheck
