// The replace library's run state and its one operation: apply the update that a
// control file describes. One object per loaded library; not re-entrant.
#pragma once

#include <functional>

#include "engine/destination_trace.h"
#include "engine/installed_product.h"
#include "engine/plan.h"
#include "engine/run_tally.h"
#include "platform/app.h"
#include "platform/mbcs.h"

namespace vt {

class CReplaceLibApp : public CWinApp {
public:
    // Takes the folder of the process's program as the folder of a control file
    // named without a folder.
    CReplaceLibApp();

    // Applies the entry sections of controlFile (a full path, or a bare name looked
    // for in m_strControlDir). Writes the restart flag through restartOut unless it
    // is null. Returns an UpdateResult.
    int SetUpdateFiles(const char* controlFile, const char* title, int* restartOut);

    // Sets the run state for controlFile: version code, platform, paths and Reboot.
    // False when the path cannot be used (null, or too long to hold).
    bool BeginRun(const char* controlFile);

    // True when the section has a non-empty Method: the list of entry sections
    // ends at the first number without one.
    bool HasMethod(const char* section) const;

    // Calls visit with the name of each entry section in the order they are
    // applied. Returns the name of the section that ends the list.
    CString VisitEntrySections(const std::function<void(const char*)>& visit) const;

    // Checks, then (for a section that fits) finds the destination and replaces the files.
    virtual SectionOutcome ApplySection(const char* section);

    // Everything ApplySection would decide for a section, without doing anything.
    CSectionPlan PlanSection(const char* section);

    // Gates of an entry section, in the order they run. When one fails and why is
    // not null, it receives the reason in words.
    bool CheckOs(const char* section, CString* why = nullptr);
    bool CheckAvailableVersion(const char* section, CString* why = nullptr);
    bool CheckDevice(const char* section, CString* why = nullptr);

    // The lists the checks read. False when OS is present but empty (an absent
    // OS reads as "ALL"), or when there is no AvailableVer.
    bool ReadOsItems(const char* section, CStringArray& items) const;
    bool ReadVersionItems(const char* section, CStringArray& items) const;
    // The version AvailableVer items are matched against; empty unless exactly
    // one version is installed.
    CComparedVersion GetComparedVersion(const CInstalledVersions& installed) const;
    // Folder of the installed product (length of the text found, 0 when none).
    int GetAppDirectory(char* buffer, int size) const;

    // The destination of an entry section as it is applied: at most 259
    // characters, empty for a method other than "registry" or "path". destination
    // is set only when it is found. trace, when not null, receives how.
    bool ResolveDestination(const char* section, CString& destination,
                            CDestinationTrace* trace = nullptr);
    // The destination folder of an entry section; destination must be cleared by
    // the caller and is left unchanged for a method other than "registry" or "path".
    bool GetDestination(const char* section, char* destination, int size,
                        CDestinationTrace* trace = nullptr);
    bool GetRegistryDestination(const char* location, char* destination, int size);
    bool ExpandPathMacros(const char* text, char* destination, int size);

    // Stages each file of the section beside its target and replaces the target.
    bool ReplaceFiles(const char* section, const char* destination);
    // The items of the section's File list.
    CStringArray FileItems(const char* section) const;
    // The paths and the way of replacement of one item of the File list.
    CFilePlan PlanFile(const char* item, const char* destination) const;
    bool GetStagingName(const char* folder, const char* base, char* out, int outSize) const;
    bool ReplaceFileOnWin9x(const char* staging, const char* target, DWORD flags);
    static bool FileExists(const char* path);

    CString m_strControlFile;
    CString m_strControlDir;
    int m_nWinVer = 0;
    int m_nReboot = 0;
    int m_nGeneration = 0;
    // True on every NT-family system, including those the version code leaves
    // unnamed; decides how files are renamed at restart.
    bool m_bNtPlatform = false;
    // The code page rules of every multibyte-aware search and comparison.
    CCharRules m_rules;
    // What HKEY_LOCAL_MACHINE means to this library: the machine's root, or a
    // test's scratch key standing in for it.
    HKEY m_hMachineRoot = HKEY_LOCAL_MACHINE;

private:
    struct CResolveState;
    bool GetDestination(const char* section, char* destination, int size, CResolveState& state);
    bool GetRegistryDestination(const char* location, char* destination, int size,
                                CResolveState& state);
    bool ExpandPathMacros(const char* text, char* destination, int size, CResolveState& state);
    bool ExecuteFile(const CFilePlan& plan, DWORD flags);
    bool ReplaceNowByRenames(const char* staging, const char* target, DWORD flags);
    DWORD ReplaceFlags() const;

    // Reads a key of the current entry section into buffer; returns the count.
    DWORD ReadEntry(const char* section, const char* key, const char* defaultValue, char* buffer,
                    DWORD size) const;
};

} // namespace vt
