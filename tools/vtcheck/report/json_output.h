// The report as one JSON document, for scripts and support tools. The layout is
// described in docs/vtcheck.md (The JSON); members are only ever added.
#pragma once

#include <windows.h>

#include "tools/vtcheck/report/report.h"

namespace vtcheck {

// Texts are decoded from codePage (the ANSI code page the library works in).
// listAll: every skipped section in "sections", however many there are
// (Vtcheck --all); otherwise more than a screenful go in "skippedGroups".
std::string RenderJson(const CCheckReport& report, UINT codePage, bool listAll = false);

} // namespace vtcheck
