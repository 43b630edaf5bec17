#include <cstring>
#include <string>

#include "common/control_file.h"
#include "engine/lists.h"
#include "engine/replacelib.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace vt {

namespace {

constexpr DWORD kFileListSize = 4095;
constexpr size_t kPathSize = 260;  // every path of a file: at most 259 characters
constexpr int kMaxStagingNumber = 1024;
constexpr DWORD kProfileSettleMs = 300;
constexpr char kWininitName[] = "Wininit.ini";
constexpr char kRenameSection[] = "Rename";

bool IsFolder(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// ExecuteFile makes the folder one level deep, so only a folder whose parent is
// there can be made. An empty folder is the root of the current drive; a folder
// without any '\\' is not judged.
FolderState GetFolderState(const char* folder, const CCharRules& rules)
{
    if (folder[0] == '\0' || IsFolder(folder))
        return FolderState::Present;
    if (GetFileAttributesA(folder) != INVALID_FILE_ATTRIBUTES)
        return FolderState::CannotBeMade;  // a file of that name
    std::string parent = folder;
    if (LastByte(folder) == '\\')
        parent.pop_back();
    const char* slash = rules.FindLastChar(parent.c_str(), '\\');
    if (slash == nullptr)
        return FolderState::WillBeMade;
    // The backslash stays, so that the parent of C:\x is the root C:\ and not
    // the current folder of drive C:.
    parent.resize(static_cast<size_t>(slash - parent.c_str()) + 1);
    return IsFolder(parent.c_str()) ? FolderState::WillBeMade : FolderState::CannotBeMade;
}

} // namespace

bool CReplaceLibApp::FileExists(const char* path)
{
    return PathExists(path);
}

bool CReplaceLibApp::GetStagingName(const char* folder, const char* base, char* out,
                                    int outSize) const
{
    if (out == nullptr || outSize <= 0)
        return false;
    out[0] = '\0';
    for (int n = 0; n < kMaxStagingNumber; ++n) {
        char name[kPathSize];
        // A name that does not fit the path buffer would be another file: no name at all.
        if (!FormatText(name, sizeof name, "%s\\%d_%s", folder, n, base))
            return false;
        if (!FileExists(name))
            return CopyText(out, static_cast<size_t>(outSize), name);
    }
    return false;
}

CStringArray CReplaceLibApp::FileItems(const char* section) const
{
    std::string list(kFileListSize, '\0');
    ReadEntry(section, kKeyFile, "", &list[0], kFileListSize);
    return SplitList(list.c_str(), kNameItemSize, m_rules);
}

DWORD CReplaceLibApp::ReplaceFlags() const
{
    return MOVEFILE_REPLACE_EXISTING | (m_nReboot != 0 ? MOVEFILE_DELAY_UNTIL_REBOOT : 0);
}

bool CReplaceLibApp::ReplaceFiles(const char* section, const char* destination)
{
    const DWORD flags = ReplaceFlags();
    bool result = true;
    // Each file is planned just before it is replaced, so that its staging name is
    // free after the files before it. A failed file does not stop the others.
    for (const CString& item : FileItems(section)) {
        const CFilePlan plan = PlanFile(item.c_str(), destination);
        result = plan.problem.empty() && ExecuteFile(plan, flags) && result;
    }
    return result;
}

CFilePlan CReplaceLibApp::PlanFile(const char* item, const char* destination) const
{
    CFilePlan plan;
    plan.item = item;
    plan.folder = destination;
    plan.folderState = GetFolderState(destination, m_rules);
    const char* slash = m_rules.FindLastChar(item, '\\');
    const char* base = slash != nullptr ? slash + 1 : item;

    char path[kPathSize];
    if (!FormatText(path, sizeof path, "%s\\%s", m_strControlDir.c_str(), item)) {
        plan.SetProblem(FileProblem::SourcePathTooLong);
        return plan;
    }
    plan.source = path;
    WIN32_FIND_DATAA data;
    CFindHandle found(FindFirstFileA(path, &data));
    plan.sourceFound = found.IsValid() && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    plan.sourceSize = plan.sourceFound ? data.nFileSizeLow : 0;

    const char* separator = LastByte(destination) == '\\' ? "" : "\\";
    if (!FormatText(path, sizeof path, "%s%s%s", destination, separator, base)) {
        plan.SetProblem(FileProblem::TargetPathTooLong);
        return plan;
    }
    plan.target = path;
    plan.targetFound = FileExists(path);

    if (m_bNtPlatform)
        plan.mechanism = m_nReboot != 0 ? ReplaceMechanism::MoveAtRestart : ReplaceMechanism::MoveNow;
    else
        plan.mechanism = m_nReboot != 0 && plan.targetFound ? ReplaceMechanism::WininitRename
                                                            : ReplaceMechanism::CopyNow;

    // A wildcard would make the existence tests match other files.
    if (std::strpbrk(base, "*?") != nullptr) {
        plan.SetProblem(FileProblem::Wildcard);
        return plan;
    }
    if (!GetStagingName(destination, base, path, sizeof path - 1)) {
        plan.SetProblem(FileProblem::NoStagingName);
        return plan;
    }
    plan.staging = path;
    if (!plan.sourceFound)
        plan.SetProblem(FileProblem::SourceMissing);
    return plan;
}

bool CReplaceLibApp::ExecuteFile(const CFilePlan& plan, DWORD flags)
{
    const char* source = plan.source.c_str();
    const char* staging = plan.staging.c_str();
    const char* target = plan.target.c_str();
    CreateDirectoryA(plan.folder.c_str(), nullptr);  // one level; an existing folder is fine
    const DWORD attributes = GetFileAttributesA(source);
    if (!CopyFileA(source, staging, FALSE)) {
        // Without its staging copy the file would be reported replaced while nothing
        // would ever replace it. The name was free, so whatever the copy left is ours.
        DeleteFileA(staging);
        return false;
    }
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesA(staging, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    // Read-only (hidden, system) targets are made normal so that they can be replaced.
    const DWORD targetAttributes = GetFileAttributesA(target);
    if (targetAttributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesA(target, FILE_ATTRIBUTE_NORMAL);

    // The platform decides how renames are done: NT-family systems newer than the
    // version code knows never read Wininit.ini.
    const bool replaced = m_bNtPlatform ? MoveFileExA(staging, target, flags) != FALSE
                                        : ReplaceFileOnWin9x(staging, target, flags);
    // A target that stays as it was keeps its attributes too.
    if (!replaced && targetAttributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesA(target, targetAttributes);
    return replaced;
}

bool CReplaceLibApp::ReplaceFileOnWin9x(const char* staging, const char* target, DWORD flags)
{
    if ((flags & MOVEFILE_DELAY_UNTIL_REBOOT) != 0 && FileExists(target)) {
        char wininit[kPathSize];
        const UINT n = GetWindowsDirectoryA(wininit, kPathSize - 1);
        if (n == 0 || n >= kPathSize - 1)
            return false;
        if (LastByte(wininit) != '\\' && !AppendText(wininit, sizeof wininit, "\\"))
            return false;
        if (!AppendText(wininit, sizeof wininit, kWininitName))
            return false;

        char shortTarget[kPathSize - 1];
        char shortStaging[kPathSize - 1];
        const DWORD t = GetShortPathNameA(target, shortTarget, sizeof shortTarget);
        const DWORD s = GetShortPathNameA(staging, shortStaging, sizeof shortStaging);
        if (t == 0 || t >= sizeof shortTarget || s == 0 || s >= sizeof shortStaging)
            return false;

        // The pauses let the system's profile cache settle around the write.
        FlushProfile(wininit);
        Sleep(kProfileSettleMs);
        const bool written = WriteProfileText(wininit, kRenameSection, shortTarget, shortStaging);
        Sleep(kProfileSettleMs);
        FlushProfile(wininit);
        Sleep(kProfileSettleMs);
        return written;
    }
    const bool replaced = ReplaceNowByRenames(staging, target, flags);
    DeleteFileA(staging);  // gone after a success; a failure must not leave it behind
    return replaced;
}

bool CReplaceLibApp::ReplaceNowByRenames(const char* staging, const char* target, DWORD flags)
{
    if (!FileExists(target))
        return MoveFileA(staging, target) != FALSE;
    if ((flags & MOVEFILE_REPLACE_EXISTING) == 0)
        return false;
    // Copying over the target could leave it half-written (a full disk, a read
    // error). Renames in one folder cannot: the old file steps aside under a free
    // name, the staging copy takes its place, and the old file comes back if that fails.
    const char* slash = m_rules.FindLastChar(target, '\\');
    const CString folder = slash != nullptr ? CString(target, slash) : CString();
    const char* base = slash != nullptr ? slash + 1 : target;
    char aside[kPathSize];
    if (!GetStagingName(folder.c_str(), base, aside, sizeof aside - 1) || !MoveFileA(target, aside))
        return false;
    if (!MoveFileA(staging, target)) {
        MoveFileA(aside, target);
        return false;
    }
    DeleteFileA(aside);
    return true;
}

} // namespace vt
