#include "common/build_version.h"

#include "common/about_file.h"
#include "common/about_release.h"
#include "common/product_keys.h"
#include "common/version_letter.h"
#include "platform/registry.h"

namespace vt {

CBuildVersion ReadBuildVersion(HKEY machineRoot, const CCharRules& rules)
{
    CBuildVersion version;
    const CFirstRegKey key =
        OpenFirstRegKey(machineRoot, {kGen1BuildVersionKey, kGen2BuildVersionKey}, KEY_READ);
    if (key.key) {
        char text[kBuildVersionSize];
        version.where = key.subkey;
        version.read = ReadRegText(key.key.Get(), "", text, sizeof text) == RegRead::Ok;
        if (version.read)
            version.text = text;
        return version;
    }
    version.aboutFile = LetterAboutFile(machineRoot, rules);
    version.where = version.aboutFile;
    if (!version.aboutFile.empty())
        version.text = ReadAboutRelease(version.aboutFile);
    version.read = !version.text.empty();
    return version;
}

char LastLetter(const std::string& version, const CCharRules& rules)
{
    char last = '\0';
    for (const char* p = version.c_str(); *p != '\0'; p = rules.Next(p))
        last = rules.Next(p) == p + 1 && IsAsciiLetter(*p) ? *p : '\0';
    return last;
}

} // namespace vt
