#include "tools/vtcheck/report_builder.h"

#include <string>

#include "platform/handles.h"
#include "tools/vtcheck/control.h"
#include "tools/vtcheck/machine.h"
#include "tools/vtcheck/warnings.h"

namespace vtcheck {

namespace {

// What the library accepts for a control-file path.
constexpr DWORD kControlPathSize = 4096;

} // namespace

bool OpenControlFile(vt::CReplaceLibApp& lib, const char* controlFile, CCheckReport& report)
{
    report.controlFile = controlFile != nullptr ? controlFile : "";
    report.readable = false;
    char full[kControlPathSize];
    char* filePart = nullptr;
    const DWORD n = GetFullPathNameA(report.controlFile.c_str(), kControlPathSize, full, &filePart);
    if (n == 0 || n >= kControlPathSize) {
        report.error = "the path cannot be made a full path of fewer than 4096 characters";
        return false;
    }
    report.controlFile = full;
    // The profile functions read a missing or locked file as an empty one, which
    // would look like a control file that applies nothing.
    vt::CKernelHandle file(CreateFileA(full, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        report.error = "the file cannot be opened (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    if (!lib.BeginRun(full)) {
        report.error = "the library refuses the path";
        return false;
    }
    report.controlFile = lib.m_strControlFile;
    report.readable = true;
    return true;
}

void BuildReport(vt::CReplaceLibApp& lib, CCheckReport& report)
{
    report.control = ReadControlSettings(lib.m_strControlFile.c_str(), lib.m_nReboot);
    report.machine = DescribeMachine(lib);
    vt::CRunTally tally;
    report.endsAt = lib.VisitEntrySections([&](const char* section) {
        report.sections.push_back(lib.PlanSection(section));
        tally.Add(report.sections.back().Outcome());
    });
    report.result = tally.Result();
    report.restartFlag = tally.RestartFlag(lib.m_nReboot);
    report.warnings = FindWarnings(lib, report);
}

} // namespace vtcheck
