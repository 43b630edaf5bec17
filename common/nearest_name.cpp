#include "common/nearest_name.h"

#include <algorithm>

namespace vt {

namespace {

// Only ASCII letters fold: a name is compared as the profile functions and the
// command lines compare one.
char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsClose(size_t distance, size_t nameLength)
{
    const size_t allowed = std::max<size_t>(2, nameLength / 3);
    return distance <= allowed && 2 * distance < nameLength;
}

} // namespace

size_t EditDistance(const std::string& a, const std::string& b)
{
    // Three rows of the table: the one before the last is what a swap of two
    // neighbours looks back to.
    std::vector<size_t> before(b.size() + 1);
    std::vector<size_t> last(b.size() + 1);
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        last[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const bool same = FoldAscii(a[i - 1]) == FoldAscii(b[j - 1]);
            size_t best = std::min(last[j] + 1, row[j - 1] + 1);
            best = std::min(best, last[j - 1] + (same ? 0 : 1));
            if (i > 1 && j > 1 && FoldAscii(a[i - 1]) == FoldAscii(b[j - 2]) &&
                FoldAscii(a[i - 2]) == FoldAscii(b[j - 1]))
                best = std::min(best, before[j - 2] + 1);
            row[j] = best;
        }
        before.swap(last);
        last.swap(row);
    }
    return last[b.size()];
}

std::string NearestName(const std::string& word, const std::vector<std::string>& names)
{
    const std::string* nearest = nullptr;
    size_t nearestDistance = 0;
    for (const std::string& name : names) {
        const size_t distance = EditDistance(word, name);
        if (!IsClose(distance, name.size()))
            continue;
        if (nearest == nullptr || distance < nearestDistance) {
            nearest = &name;
            nearestDistance = distance;
        }
    }
    return nearest != nullptr ? *nearest : std::string();
}

} // namespace vt
