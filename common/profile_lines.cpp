#include "common/profile_lines.h"

#include <climits>

namespace vt {
namespace profile {

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\v' || c == L'\f' || c == L'\r' || c == L'\n' ||
           c == 0x1a;
}

wchar_t Fold(wchar_t c)
{
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool IsQuote(wchar_t c)
{
    return c == L'"' || c == L'\'';
}

std::wstring ToWide(const char* text, size_t length)
{
    if (length == 0 || length > static_cast<size_t>(INT_MAX))
        return std::wstring();
    const int n = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), &wide[0], n);
    return wide;
}

std::string ToAnsi(const wchar_t* text, size_t length)
{
    if (length == 0 || length > static_cast<size_t>(INT_MAX))
        return std::string();
    const int n = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0,
                                      nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string ansi(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), &ansi[0], n, nullptr, nullptr);
    return ansi;
}

size_t LengthToZero(const wchar_t* text, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == L'\0')
            return i;
    }
    return length;
}

std::wstring FoldedName(const char* name)
{
    if (name == nullptr)
        return std::wstring();
    std::wstring wide = ToWide(name, std::char_traits<char>::length(name));
    size_t begin = 0;
    size_t end = LengthToZero(wide.data(), wide.size());
    while (begin < end && IsBlank(wide[begin]))
        ++begin;
    while (end > begin && IsBlank(wide[end - 1]))
        --end;
    std::wstring folded(wide, begin, end - begin);
    for (wchar_t& c : folded)
        c = Fold(c);
    return folded;
}

bool HeaderName(const std::wstring& text, size_t begin, size_t end, size_t& nameBegin,
                size_t& nameLength)
{
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    if (begin == end || text[begin] != L'[')
        return false;
    size_t close = end;
    while (close > begin + 1 && text[close - 1] != L']')
        --close;
    if (close <= begin + 1)
        return false;
    size_t from = begin + 1;
    size_t to = close - 1;
    while (from < to && IsBlank(text[from]))
        ++from;
    while (to > from && IsBlank(text[to - 1]))
        --to;
    nameBegin = from;
    nameLength = LengthToZero(text.data() + from, to - from);
    return true;
}

std::wstring Folded(const std::wstring& text, size_t begin, size_t length)
{
    std::wstring folded(text, begin, length);
    for (wchar_t& c : folded)
        c = Fold(c);
    return folded;
}

bool ParseKeyLine(const std::wstring& text, size_t& nameBegin, size_t& nameLength,
                  size_t& valueBegin, size_t& valueLength, bool& hasValue)
{
    size_t begin = 0;
    const size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    if (begin == end)
        return false;
    const auto trimmed = [&text](size_t from, size_t to, size_t& at, size_t& length) {
        while (from < to && IsBlank(text[from]))
            ++from;
        while (to > from && IsBlank(text[to - 1]))
            --to;
        at = from;
        length = LengthToZero(text.data() + from, to - from);
    };
    size_t equals = begin;
    while (equals < end && text[equals] != L'=')
        ++equals;
    trimmed(begin, equals, nameBegin, nameLength);
    hasValue = equals < end;
    valueBegin = 0;
    valueLength = 0;
    if (hasValue)
        trimmed(equals + 1, end, valueBegin, valueLength);
    return true;
}

} // namespace profile
} // namespace vt
