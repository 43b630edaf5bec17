// What a detection script's plan rests on: the values of the machine it was
// written on that the planner read there, each as the script reads it again on
// the machine running it. The script compares them byte for byte before it
// answers: a machine where one differs is not of the kind the script was
// written for, and the script then gives no answer (kFactsDifferExitCode).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "engine/run_context.h"
#include "tools/vtcheck/detection/recorded_reads.h"
#include "tools/vtcheck/report/report.h"

namespace vtcheck {

// The script's exit code where a fact differs or cannot be read: with nothing on
// standard output, which script rules take for "installed" whatever the code.
constexpr int kFactsDifferExitCode = 3;

// The version record the planner's version code was made from.
struct CWindowsRecord {
    DWORD major = 0;
    DWORD minor = 0;
    DWORD platform = 0;  // VER_PLATFORM_WIN32_WINDOWS (1) or VER_PLATFORM_WIN32_NT (2)
};

[[nodiscard]] CWindowsRecord ThisWindowsRecord();

struct CScriptFact {
    std::string name;    // in words, for standard error
    std::string reader;  // a PowerShell expression that reads it on the machine running the script
    // What the machine it was written on held; the machine running it must hold
    // one of them. Each in the reader's form.
    std::vector<std::string> written;
};

// The facts of report's plans, made in context.
// aboutAfter: the Release the update's own About file leaves, when the About
// file is one of its targets (empty otherwise): after the run it is the fact.
[[nodiscard]] std::vector<CScriptFact> FactsOfThePlan(const vt::CRunContext& context, const CCheckReport& report,
                                        const CWindowsRecord& windows,
                                        const std::string& aboutAfter);

// The Release as the facts compare it: at most what the planner reads, without
// the letters that updates' stamps add at its end.
[[nodiscard]] std::string ReleaseFact(const std::string& release);

// The PowerShell functions the facts are read by, and the part of the script
// that reads and compares them, which exits before the files are looked at
// when one differs.
extern const char kFactFunctions[];
[[nodiscard]] std::string FactsCheck(const std::vector<CScriptFact>& facts);

} // namespace vtcheck
