// Building a report: reads only, prints nothing.
#pragma once

#include "engine/run_context.h"
#include "tools/vtcheck/report/report.h"

namespace vtcheck {

// The run context of controlFile as the library's own run makes it, with the
// path made full the way the updater passes it. False, with report.error, when
// the file cannot be read.
bool OpenControlFile(const char* controlFile, const vt::CRunEnvironment& environment,
                     vt::CRunContext& context, CCheckReport& report);

// Fills in everything else; a test may change the context's version code and
// platform in between.
void BuildReport(const vt::CRunContext& context, CCheckReport& report);

} // namespace vtcheck
