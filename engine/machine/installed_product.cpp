#include "engine/machine/installed_product.h"

#include "common/about_file.h"
#include "common/product_keys.h"
#include "common/quote.h"
#include "common/control_reader.h"

namespace vt {

namespace {

constexpr DWORD kRegTextSize = 259;
constexpr DWORD kSubkeyNameSize = 260;
constexpr DWORD kReleaseSize = 31;

} // namespace

CInstalledVersions ReadInstalledVersions(HKEY machineRoot)
{
    CInstalledVersions installed;
    CFirstRegKey first = OpenFirstRegKey(
        machineRoot, {kGen1VersionKey, kGen2VersionKey, kGen3InstallVersionsKey}, KEY_READ);
    if (!first.key)
        return installed;
    installed.generation = static_cast<int>(first.index) + 1;
    installed.key = first.subkey;
    if (installed.generation < 3) {
        char text[kRegTextSize];
        if (ReadRegText(first.key.Get(), "", text, sizeof text) == RegRead::Ok)
            installed.versions.push_back(text);
        return installed;
    }
    const DWORD count = CountRegSubkeys(first.key.Get());
    for (DWORD i = 0; i < count; ++i) {
        char name[kSubkeyNameSize];
        if (EnumRegSubkey(first.key.Get(), i, name, sizeof name))
            installed.versions.push_back(name);
    }
    return installed;
}

CAboutRelease ReadAboutRelease(const char* folder, const CCharRules& rules)
{
    CAboutRelease about;
    char path[kAboutPathSize];
    // A folder too long for the file name leaves no About file to read.
    if (!MakeAboutFilePath(folder, path, sizeof path, rules))
        return about;
    about.path = path;
    // Read as the About file's Release is read wherever it is read.
    about.release = CControlReader(path).Read(kAboutSection, kAboutRelease, "", kReleaseSize).text;
    about.version = ReleaseVersion(about.release);
    return about;
}

std::string ReleaseVersion(const std::string& release)
{
    size_t digits = 0;
    while (digits < release.size() && release[digits] >= '0' && release[digits] <= '9')
        ++digits;
    return release.substr(0, digits);
}

CComparedVersion GetComparedVersion(const CInstalledVersions& installed,
                                    const CProductFolder& folder, const CCharRules& rules)
{
    CComparedVersion compared;
    if (installed.versions.size() != 1)
        return compared;
    compared.version = installed.versions[0];
    compared.source = "registry";
    if (installed.generation == 3 && installed.describedRelease) {
        // At most what the About file's Release is read into.
        const std::string release = installed.describedRelease->substr(0, kReleaseSize - 1);
        compared.version = ReleaseVersion(release);
        compared.source = kAboutFileName + std::string(" Release ") + Quote(release);
    } else if (installed.generation == 3) {
        const CAboutRelease about = ReadAboutRelease(folder.text.c_str(), rules);
        compared.version = about.version;
        compared.aboutPath = about.path;
        if (folder.status == RegRead::TooLong)
            compared.source = "no About file: the product folder does not fit its buffer";
        else if (folder.status == RegRead::Absent)
            compared.source = "no About file: no product folder is registered";
        else if (about.path.empty())
            compared.source = "no About file: the product folder is too long";
        else
            compared.source = kAboutFileName + std::string(" Release ") + Quote(about.release);
    }
    return compared;
}

} // namespace vt
