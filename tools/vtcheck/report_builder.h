// Building a report: reads only, prints nothing.
#pragma once

#include "engine/replacelib.h"
#include "tools/vtcheck/report.h"

namespace vtcheck {

// Sets lib up for controlFile as the library's own run does (BeginRun), with the
// path made full the way the updater passes it. False, with report.error, when
// the file cannot be read.
bool OpenControlFile(vt::CReplaceLibApp& lib, const char* controlFile, CCheckReport& report);

// Fills in everything else from lib as OpenControlFile left it; a test may set
// the version code and platform in between.
void BuildReport(vt::CReplaceLibApp& lib, CCheckReport& report);

} // namespace vtcheck
