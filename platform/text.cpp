#include "platform/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace vt {

bool CopyText(char* dst, size_t dstSize, const char* src)
{
    if (dst == nullptr || dstSize == 0)
        return false;
    dst[0] = '\0';
    if (src == nullptr)
        return false;
    const size_t len = std::strlen(src);
    if (len >= dstSize)
        return false;
    std::memcpy(dst, src, len + 1);
    return true;
}

bool AppendText(char* dst, size_t dstSize, const char* src)
{
    if (dst == nullptr || src == nullptr || dstSize == 0)
        return false;
    const size_t have = strnlen(dst, dstSize);
    const size_t add = std::strlen(src);
    if (have >= dstSize || add >= dstSize - have)
        return false;
    std::memcpy(dst + have, src, add + 1);
    return true;
}

bool FormatText(char* dst, size_t dstSize, const char* format, ...)
{
    if (dst == nullptr || dstSize == 0)
        return false;
    va_list args;
    va_start(args, format);
    // Some C runtimes return -1 on truncation, others the length needed: both are refused.
    const int n = std::vsnprintf(dst, dstSize, format, args);
    va_end(args);
    if (n < 0 || static_cast<size_t>(n) >= dstSize) {
        dst[0] = '\0';
        return false;
    }
    return true;
}

bool ParseNumber(const std::string& text, int base, unsigned long long& value)
{
    value = 0;
    if (text.empty() || text.size() > 20)
        return false;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return false;
        using Number = unsigned long long;
        const Number next = value * static_cast<Number>(base) + static_cast<Number>(digit);
        if ((next - static_cast<Number>(digit)) / static_cast<Number>(base) != value)
            return false;  // past 64 bits
        value = next;
    }
    return true;
}

} // namespace vt
