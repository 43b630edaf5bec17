#include "engine/decide/version_match.h"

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

} // namespace vt
