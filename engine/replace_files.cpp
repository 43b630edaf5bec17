#include <cstring>
#include <string>

#include "common/control_file.h"
#include "engine/lists.h"
#include "engine/replacelib.h"
#include "platform/files.h"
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

bool CReplaceLibApp::ReplaceFiles(const char* section, const char* destination)
{
    std::string list(kFileListSize, '\0');
    if (ReadEntry(section, kKeyFile, "", &list[0], kFileListSize) == 0)
        return true;
    const DWORD flags =
        MOVEFILE_REPLACE_EXISTING | (m_nReboot != 0 ? MOVEFILE_DELAY_UNTIL_REBOOT : 0);
    bool result = true;
    // A failed file does not stop the others.
    for (const CString& item : SplitList(list.c_str(), kNameItemSize, m_rules))
        result = ReplaceOneFile(item.c_str(), destination, flags) && result;
    return result;
}

bool CReplaceLibApp::ReplaceOneFile(const char* item, const char* destination, DWORD flags)
{
    const char* slash = m_rules.FindLastChar(item, '\\');
    const char* base = slash != nullptr ? slash + 1 : item;
    // A wildcard would make the existence tests match other files.
    if (std::strpbrk(base, "*?") != nullptr)
        return false;

    char source[kPathSize];
    char target[kPathSize];
    if (!FormatText(source, sizeof source, "%s\\%s", m_strControlDir.c_str(), item))
        return false;
    const char* separator = LastByte(destination) == '\\' ? "" : "\\";
    if (!FormatText(target, sizeof target, "%s%s%s", destination, separator, base))
        return false;
    char staging[kPathSize];
    if (!GetStagingName(destination, base, staging, sizeof staging - 1))
        return false;

    CreateDirectoryA(destination, nullptr);  // one level; an existing folder is fine
    const DWORD attributes = GetFileAttributesA(source);
    if (!CopyFileA(source, staging, FALSE)) {
        // Without its staging copy the file would be reported replaced while nothing
        // would ever replace it. The name was free, so whatever the copy left is ours.
        DeleteFileA(staging);
        return false;
    }
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesA(staging, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    if (FileExists(target))
        SetFileAttributesA(target, FILE_ATTRIBUTE_NORMAL);  // read-only targets too

    // The platform decides how renames are done: NT-family systems newer than the
    // version code knows never read Wininit.ini.
    if (m_bNtPlatform)
        return MoveFileExA(staging, target, flags) != FALSE;
    return ReplaceFileOnWin9x(staging, target, flags);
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
    const BOOL copied =
        CopyFileA(staging, target, (flags & MOVEFILE_REPLACE_EXISTING) != 0 ? FALSE : TRUE);
    DeleteFileA(staging);
    return copied != FALSE;
}

} // namespace vt
