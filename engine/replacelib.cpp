#include "engine/replacelib.h"

#include <cstring>

#include "common/control_file.h"
#include "common/wincode.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace vt {

namespace {

constexpr size_t kControlPathSize = 4096;  // a control-file path of at most 4095 characters
constexpr DWORD kMethodSize = 259;
constexpr size_t kDestinationSize = 260;

} // namespace

CReplaceLibApp::CReplaceLibApp()
{
    char program[MAX_PATH];
    if (!GetModulePath(nullptr, program, sizeof program))
        return;
    if (const char* slash = m_rules.FindLastChar(program, '\\'))
        m_strControlDir.assign(program, slash - program);
}

DWORD CReplaceLibApp::ReadEntry(const char* section, const char* key, const char* defaultValue,
                                char* buffer, DWORD size) const
{
    return ReadProfileText(m_strControlFile.c_str(), section, key, defaultValue, buffer, size);
}

bool CReplaceLibApp::HasMethod(const char* section) const
{
    char method[kMethodSize];
    return ReadEntry(section, kKeyMethod, "", method, sizeof method) != 0;
}

bool CReplaceLibApp::BeginRun(const char* controlFile)
{
    m_nWinVer = GetWindowsVersionCode();
    m_bNtPlatform = IsNtPlatform();

    // A path that does not fit would name another file if cut short: nothing is read.
    char path[kControlPathSize];
    if (controlFile == nullptr || !CopyText(path, sizeof path, controlFile))
        return false;
    if (const char* slash = m_rules.FindLastChar(path, '\\')) {
        m_strControlFile = path;
        m_strControlDir.assign(path, slash - path);
    } else {
        m_strControlFile = m_strControlDir + "\\" + path;
    }
    m_nReboot = ReadProfileInt(m_strControlFile.c_str(), kControlSection, kKeyReboot, 1);
    return true;
}

CString CReplaceLibApp::VisitEntrySections(const std::function<void(const char*)>& visit) const
{
    char section[16];
    for (int n = 1; n > 0; ++n) {
        FormatText(section, sizeof section, "%d", n);
        if (!HasMethod(section))
            return section;
        visit(section);
    }
    return section;
}

int CReplaceLibApp::SetUpdateFiles(const char* controlFile, const char* /*title*/, int* restartOut)
{
    if (restartOut != nullptr)
        *restartOut = 0;
    if (!BeginRun(controlFile))
        return kNothingApplied;

    CRunTally tally;
    VisitEntrySections([&](const char* section) { tally.Add(ApplySection(section)); });

    if (restartOut != nullptr)
        *restartOut = tally.RestartFlag(m_nReboot);
    return tally.Result();
}

SectionOutcome CReplaceLibApp::ApplySection(const char* section)
{
    // The device check reads the generation that the version check of the same
    // section found, so the order is fixed.
    if (!CheckOs(section) || !CheckAvailableVersion(section) || !CheckDevice(section))
        return SectionOutcome::Skipped;
    CString destination;
    const bool ok = ResolveDestination(section, destination) &&
                    ReplaceFiles(section, destination.c_str());
    return ok ? SectionOutcome::Applied : SectionOutcome::Failed;
}

bool CReplaceLibApp::ResolveDestination(const char* section, CString& destination,
                                        CDestinationTrace* trace)
{
    destination.clear();
    char folder[kDestinationSize] = {};
    if (!GetDestination(section, folder, kDestinationSize - 1, trace))
        return false;
    destination = folder;
    return true;
}

CSectionPlan CReplaceLibApp::PlanSection(const char* section)
{
    CSectionPlan plan;
    plan.section = section;
    plan.fits = CheckOs(section, &plan.whySkipped) &&
                CheckAvailableVersion(section, &plan.whySkipped) &&
                CheckDevice(section, &plan.whySkipped);
    if (!plan.fits)
        return plan;
    CDestinationTrace trace;
    plan.destinationFound = ResolveDestination(section, plan.destination, &trace);
    plan.destinationNotes = trace.notes;
    if (!plan.destinationFound)
        return plan;
    for (const CString& item : FileItems(section))
        plan.files.push_back(PlanFile(item.c_str(), plan.destination.c_str()));
    return plan;
}

} // namespace vt
