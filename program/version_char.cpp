#include "program/version_char.h"

#include <cstring>

#include "common/about_file.h"
#include "common/control_file.h"
#include "common/product_keys.h"
#include "common/version_letter.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace vt {

namespace {

constexpr DWORD kLetterValueSize = 259;
constexpr DWORD kVersionSize = 259;     // a build version of at most 258 characters
constexpr DWORD kFolderValueSize = 260;
constexpr size_t kAboutPathSize = 260;

// Appends letter to version unless it is already its last byte or there is no
// room for it in a buffer of kVersionSize.
bool AppendLetter(char* version, char letter)
{
    const size_t len = std::strlen(version);
    if (len > 0 && version[len - 1] == letter)
        return false;
    const char add[2] = {letter, '\0'};
    return AppendText(version, kVersionSize, add);
}

} // namespace

int GetProgramFolder(char* buffer, int size, HKEY machineRoot)
{
    if (buffer == nullptr)
        return 0;
    CRegKey key = OpenRegKey(machineRoot, kGen3CommonKey, KEY_READ);
    if (!key)
        return 0;
    char folder[kFolderValueSize];
    if (!ReadRegText(key.Get(), kProgramFolderValue, folder, sizeof folder))
        return 0;
    const int len = static_cast<int>(std::strlen(folder));
    if (len < size)
        std::memcpy(buffer, folder, static_cast<size_t>(len) + 1);
    return len;
}

int AddVersionChar(const char* controlFile, HKEY machineRoot)
{
    char value[kLetterValueSize];
    if (ReadProfileText(controlFile, kControlSection, kKeyVersionAddChar, "", value,
                        sizeof value) == 0)
        return 1;
    const char letter = VersionLetter(value);
    if (letter == '\0')
        return 1;

    char version[kVersionSize];
    CRegKey key = OpenRegKey(machineRoot, kGen1BuildVersionKey, KEY_ALL_ACCESS);
    if (!key)
        key = OpenRegKey(machineRoot, kGen2BuildVersionKey, KEY_ALL_ACCESS);
    if (key) {
        // A key that opens is the only place tried, even when it cannot be written.
        if (!ReadRegText(key.Get(), "", version, sizeof version) || !AppendLetter(version, letter))
            return 0;
        return WriteRegDefaultText(key.Get(), version) ? 1 : 0;
    }

    char about[kAboutPathSize] = {};
    GetProgramFolder(about, kAboutPathSize - 1, machineRoot);
    // Without a folder the path is \VtAbout.ini on the current drive, which
    // normally has no Release to mark. A folder too long for the name writes nothing.
    char path[kAboutPathSize];
    if (!MakeAboutFilePath(about, path, sizeof path))
        return 0;
    if (ReadProfileText(path, kAboutSection, kAboutRelease, "", version, sizeof version) == 0)
        return 0;
    if (!AppendLetter(version, letter))
        return 0;
    return WriteProfileText(path, kAboutSection, kAboutRelease, version) ? 1 : 0;
}

} // namespace vt
