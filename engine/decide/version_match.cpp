#include "engine/decide/version_match.h"

#include <algorithm>
#include <cstring>

namespace vt {

bool MatchVersionItem(const char* item, const char* installed, bool ignoreDots)
{
    if (item[0] == '\0')
        return false;
    const size_t itemLen = std::strlen(item);
    const size_t textLen = std::strlen(installed);
    // Positions past the end read as the end character.
    auto itemAt = [&](size_t k) { return k < itemLen ? item[k] : '\0'; };
    auto textAt = [&](size_t k) { return k < textLen ? installed[k] : '\0'; };

    size_t i = 0;
    size_t j = 0;
    for (;;) {
        if (ignoreDots) {
            while (itemAt(i) == '.')
                ++i;
        }
        const char c = itemAt(i);
        if (c != '*' && c != textAt(j))
            return false;
        ++i;
        ++j;
        if (itemAt(i) == '\0')
            return true;
    }
}

std::vector<std::string> VersionsAtEdges(const std::string& item, bool ignoreDots)
{
    std::string pattern;
    for (char c : item) {
        if (!(ignoreDots && c == '.'))
            pattern += c;
    }
    std::vector<std::string> edges;
    if (item.empty())
        return edges;
    // Each is asked of the rule itself: dots at the end of an item, which
    // make the text end there, take some of them away.
    auto add = [&](std::string version) {
        if (MatchVersionItem(item.c_str(), version.c_str(), ignoreDots) &&
            std::find(edges.begin(), edges.end(), version) == edges.end())
            edges.push_back(std::move(version));
    };
    auto starsAs = [&](const std::string& text, char digit) {
        std::string version = text;
        std::replace(version.begin(), version.end(), '*', digit);
        return version;
    };
    if (pattern.find('*') != std::string::npos)
        add(starsAs(pattern, '9'));
    const size_t kept = pattern.find_last_not_of('*');
    if (kept != pattern.size() - 1)
        add(starsAs(pattern.substr(0, kept == std::string::npos ? 0 : kept + 1), '0'));
    // A longer number: only where the item ends in one.
    const char last = pattern.empty() ? '\0' : pattern.back();
    if (last == '*' || (last >= '0' && last <= '9'))
        add(starsAs(pattern, '1') + "0");
    return edges;
}

} // namespace vt
