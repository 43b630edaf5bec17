#include "common/lists.h"

#include <cstring>

namespace vt {

namespace {

bool IsPadding(char c)
{
    return c == ' ' || c == '\t' || c == '"';
}

} // namespace

const char* GetNextListItem(const char* text, char* item, size_t itemSize, char separator,
                            const CCharRules& rules)
{
    if (item != nullptr && itemSize > 0)
        item[0] = '\0';
    if (text == nullptr || text[0] == '\0')
        return text;

    const char* begin = text;
    const char* end;
    const char* rest;
    if (const char* sep = rules.FindChar(text, separator)) {
        end = sep;
        rest = sep + 1;
        // No trail byte of a double-byte code page is a blank, tab or quote, so the
        // trim may look at bytes.
        while (end > begin + 1 && IsPadding(end[-1]))
            --end;
    } else {
        end = text + std::strlen(text);
        rest = end;
    }
    while (begin < end && IsPadding(*begin))
        ++begin;

    const size_t len = static_cast<size_t>(end - begin);
    if (item != nullptr && len < itemSize) {
        std::memcpy(item, begin, len);
        item[len] = '\0';
    }
    return rest;
}

std::vector<std::string> SplitList(const char* text, size_t itemSize, const CCharRules& rules)
{
    std::vector<std::string> items;
    std::string item(itemSize, '\0');
    for (const char* p = text; p != nullptr && *p != '\0';) {
        p = GetNextListItem(p, &item[0], itemSize, ',', rules);
        items.emplace_back(item.c_str());
    }
    return items;
}

} // namespace vt
