#include <cstring>
#include <string>

#include "common/control_file.h"
#include "common/product_keys.h"
#include "engine/installed_product.h"
#include "engine/lists.h"
#include "engine/reasons.h"
#include "engine/replacelib.h"
#include "engine/version_match.h"
#include "platform/registry.h"

namespace vt {

namespace {

constexpr DWORD kFolderValueSize = 260;
constexpr DWORD kListSize = 259;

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

bool CReplaceLibApp::ReadVersionItems(const char* section, CStringArray& items) const
{
    items.clear();
    char list[kListSize];
    if (ReadEntry(section, kKeyAvailableVer, "", list, sizeof list) == 0)
        return false;
    items = SplitList(list, kVersionItemSize, m_rules);
    return true;
}

CComparedVersion CReplaceLibApp::GetComparedVersion(const CInstalledVersions& installed) const
{
    CComparedVersion compared;
    if (installed.versions.size() != 1)
        return compared;
    compared.version = installed.versions[0];
    compared.source = "registry";
    if (installed.generation == 3) {
        char folder[kFolderValueSize];
        GetAppDirectory(folder, sizeof folder - 1);
        const CAboutRelease about = ReadAboutRelease(folder);
        compared.version = about.version;
        compared.aboutPath = about.path;
        compared.source = about.path.empty()
                              ? CString("no About file: the product folder is too long")
                              : kAboutFileName + CString(" Release ") + Quote(about.release);
    }
    return compared;
}

bool CReplaceLibApp::CheckAvailableVersion(const char* section, CString* why)
{
    CStringArray items;
    if (!ReadVersionItems(section, items))
        return Fail(why, "no AvailableVer: the section never applies");

    const CInstalledVersions installed = ReadInstalledVersions(m_hMachineRoot);
    if (installed.generation == 0)
        return Fail(why, "no installed product: none of the version keys of generations 1, 2 "
                         "and 3 exists");
    m_nGeneration = installed.generation;
    const CString generation = "generation " + std::to_string(m_nGeneration);
    // The installed version must be one and only one.
    if (installed.versions.size() != 1)
        return Fail(why, generation + ": " + std::to_string(installed.versions.size()) +
                             " installed versions found where exactly one is needed");

    const CComparedVersion compared = GetComparedVersion(installed);
    const bool generation3 = m_nGeneration == 3;
    for (const CString& item : items) {
        if (MatchVersionItem(item.c_str(), compared.version.c_str(), generation3))
            return true;
    }
    return Fail(why, "installed version " + Quote(compared.version) + " (" + generation +
                         ", from " + compared.source + ") matches none of " + QuoteList(items));
}

} // namespace vt
