#include "platform/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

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

} // namespace vt
