// Vtcheck --detection-script: a detection rule that runs on its own, for the
// tools that decide whether an update is needed before its files reach the
// machine. A PowerShell script (2.0 and later, as the tools' script rules run
// it): it prints one line when every file the update replaces has the size and
// SHA-256 that its [Hashes] gives (and the build version carries its letter),
// and nothing otherwise; it exits 0 either way, as those rules expect. First it
// compares what the plans rested on where it was written (script_facts.h): on
// a machine of another kind it gives no answer, and exits with its own code.
#pragma once

#include <string>

#include "engine/run_context.h"
#include "tools/vtcheck/detection/script_facts.h"
#include "tools/vtcheck/report/report.h"

namespace vtcheck {

// The folders of the machine the script is written on, which the script names
// as the machine it runs on has them.
struct CScriptFolders {
    std::string windows;   // C:\WINDOWS
    std::string system32;  // where a 32-bit program's system files are: System32, or SysWOW64
    CWindowsRecord version;  // what the run's version code is made from there
};

CScriptFolders ThisMachinesFolders();

struct CDetectionScript {
    bool written = false;
    std::string text;  // the script, when written
    std::string why;   // why it was not
};

// The script for the entry sections that apply on this machine (report's): it
// answers only where the values those plans rest on (the machine's facts, and
// the registry values the plans read, recorded as the sections are planned
// again) are as they are here.
CDetectionScript WriteDetectionScript(const vt::CRunContext& context, const CCheckReport& report,
                                      const CScriptFolders& folders);

} // namespace vtcheck
