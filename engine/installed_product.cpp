#include "engine/installed_product.h"

#include "common/about_file.h"
#include "common/product_keys.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace vt {

namespace {

constexpr DWORD kRegTextSize = 259;
constexpr DWORD kSubkeyNameSize = 260;
constexpr DWORD kReleaseSize = 31;
constexpr size_t kAboutPathSize = 260;

} // namespace

CInstalledVersions ReadInstalledVersions(HKEY machineRoot)
{
    CInstalledVersions installed;
    char text[kRegTextSize];
    if (CRegKey key = OpenRegKey(machineRoot, kGen1VersionKey, KEY_READ)) {
        installed.generation = 1;
        installed.key = kGen1VersionKey;
        if (ReadRegText(key.Get(), "", text, sizeof text))
            installed.versions.push_back(text);
    } else if (CRegKey key2 = OpenRegKey(machineRoot, kGen2VersionKey, KEY_READ)) {
        installed.generation = 2;
        installed.key = kGen2VersionKey;
        if (ReadRegText(key2.Get(), "", text, sizeof text))
            installed.versions.push_back(text);
    } else if (CRegKey key3 = OpenRegKey(machineRoot, kGen3InstallVersionsKey, KEY_READ)) {
        installed.generation = 3;
        installed.key = kGen3InstallVersionsKey;
        const DWORD count = CountRegSubkeys(key3.Get());
        for (DWORD i = 0; i < count; ++i) {
            char name[kSubkeyNameSize];
            if (EnumRegSubkey(key3.Get(), i, name, sizeof name))
                installed.versions.push_back(name);
        }
    }
    return installed;
}

CAboutRelease ReadAboutRelease(const char* folder)
{
    CAboutRelease about;
    char path[kAboutPathSize];
    // A folder too long for the file name leaves no About file to read.
    if (!MakeAboutFilePath(folder, path, sizeof path))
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

} // namespace vt
