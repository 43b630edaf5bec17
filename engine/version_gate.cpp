#include <cctype>
#include <cstring>
#include <string>

#include "common/control_file.h"
#include "engine/lists.h"
#include "engine/reasons.h"
#include "common/product_keys.h"
#include "engine/replacelib.h"
#include "engine/version_match.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace vt {

namespace {

constexpr DWORD kRegTextSize = 259;
constexpr DWORD kFolderValueSize = 260;
constexpr DWORD kSubkeyNameSize = 260;
constexpr DWORD kReleaseSize = 31;

struct CAboutRelease {
    CString path;    // empty when the folder leaves no room for the file name
    CString release; // as written in the file
    CString version; // its leading digits
};

// The About file's Release, cut at its first non-digit: the letters that fully
// applied updates appended do not change the version.
CAboutRelease ReadAboutRelease(const char* folder)
{
    CAboutRelease about;
    char path[260];
    if (!CopyText(path, sizeof path, folder))
        return about;
    if (LastByte(path) != '\\' && !AppendText(path, sizeof path, "\\"))
        return about;
    // A folder too long for the file name leaves no About file to read.
    if (!AppendText(path, sizeof path, kAboutFileName))
        return about;
    about.path = path;
    char release[kReleaseSize];
    ReadProfileText(path, kAboutSection, kAboutRelease, "", release, sizeof release);
    about.release = release;
    size_t digits = 0;
    while (release[digits] >= '0' && release[digits] <= '9')
        ++digits;
    about.version.assign(release, digits);
    return about;
}

} // namespace

int CReplaceLibApp::GetAppDirectory(char* buffer, int size) const
{
    if (buffer == nullptr)
        return 0;
    if (size > 0)
        buffer[0] = '\0';
    struct Source { const char* key; const char* value; };
    const Source sources[] = {
        {kGen1RootDirectoryKey, ""},
        {kGen2RootDirectoryKey, ""},
        {kGen3CommonKey, kProgramFolderValue},
    };
    char folder[kFolderValueSize] = {};
    for (const Source& source : sources) {
        CRegKey key = OpenRegKey(m_hMachineRoot, source.key, KEY_READ);
        if (!key)
            continue;
        // The first key that opens is the only one read, even when its value is missing.
        ReadRegText(key.Get(), source.value, folder, sizeof folder);
        break;
    }
    const int len = static_cast<int>(std::strlen(folder));
    if (len > 0 && len < size)
        std::memcpy(buffer, folder, static_cast<size_t>(len) + 1);
    return len;
}

bool CReplaceLibApp::CheckAvailableVersion(const char* section, CString* why)
{
    char list[259];
    if (ReadEntry(section, kKeyAvailableVer, "", list, sizeof list) == 0)
        return Fail(why, "no AvailableVer: the section never applies");

    CStringArray installed;
    char text[kRegTextSize];
    if (CRegKey key = OpenRegKey(m_hMachineRoot, kGen1VersionKey, KEY_READ)) {
        m_nGeneration = 1;
        if (ReadRegText(key.Get(), "", text, sizeof text))
            installed.push_back(text);
    } else if (CRegKey key2 = OpenRegKey(m_hMachineRoot, kGen2VersionKey, KEY_READ)) {
        m_nGeneration = 2;
        if (ReadRegText(key2.Get(), "", text, sizeof text))
            installed.push_back(text);
    } else if (CRegKey key3 = OpenRegKey(m_hMachineRoot, kGen3InstallVersionsKey, KEY_READ)) {
        m_nGeneration = 3;
        const DWORD count = CountRegSubkeys(key3.Get());
        for (DWORD i = 0; i < count; ++i) {
            char name[kSubkeyNameSize];
            if (EnumRegSubkey(key3.Get(), i, name, sizeof name))
                installed.push_back(name);
        }
    } else {
        return Fail(why, "no installed product: none of the version keys of generations 1, 2 "
                         "and 3 exists");
    }
    const CString generation = "generation " + std::to_string(m_nGeneration);
    // The installed version must be one and only one.
    if (installed.size() != 1)
        return Fail(why, generation + ": " + std::to_string(installed.size()) +
                             " installed versions found where exactly one is needed");

    const bool generation3 = m_nGeneration == 3;
    CString version = installed[0];
    CString source = "registry";
    if (generation3) {
        char folder[260];
        GetAppDirectory(folder, sizeof folder - 1);
        const CAboutRelease about = ReadAboutRelease(folder);
        version = about.version;
        source = about.path.empty() ? CString("no About file: the product folder is too long")
                                    : kAboutFileName + CString(" Release ") + Quote(about.release);
    }
    const CStringArray items = SplitList(list, kVersionItemSize, m_rules);
    for (const CString& item : items) {
        if (MatchVersionItem(item.c_str(), version.c_str(), generation3))
            return true;
    }
    return Fail(why, "installed version " + Quote(version) + " (" + generation + ", from " +
                         source + ") matches none of " + QuoteList(items));
}

} // namespace vt
