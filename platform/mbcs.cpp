#include "platform/mbcs.h"

namespace vt {

namespace {

char FoldAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

bool CCharRules::IsLeadByte(char c) const
{
    // No code page has a lead byte below 0x80, and paths are mostly ASCII: the
    // system is asked only about the bytes it could answer yes for.
    const BYTE byte = static_cast<BYTE>(c);
    return byte >= 0x80 && IsDBCSLeadByteEx(m_codePage, byte) != FALSE;
}

const char* CCharRules::Next(const char* p) const
{
    if (*p == '\0')
        return p;
    if (IsLeadByte(*p) && p[1] != '\0')
        return p + 2;
    return p + 1;
}

const char* CCharRules::LastChar(const char* text) const
{
    const char* last = nullptr;
    for (const char* p = text; *p != '\0'; p = Next(p))
        last = p;
    return last;
}

bool CCharRules::EndsWith(const char* text, char c) const
{
    const char* last = LastChar(text);
    return last != nullptr && *last == c && last[1] == '\0';
}

const char* CCharRules::FindChar(const char* text, char c) const
{
    for (const char* p = text; *p != '\0'; p = Next(p)) {
        if (*p == c)
            return p;
    }
    return nullptr;
}

const char* CCharRules::FindLastChar(const char* text, char c) const
{
    const char* found = nullptr;
    for (const char* p = text; *p != '\0'; p = Next(p)) {
        if (*p == c)
            found = p;
    }
    return found;
}

bool CCharRules::EqualNoCase(const char* a, const char* b) const
{
    while (*a != '\0' && *b != '\0') {
        if (IsLeadByte(*a) && a[1] != '\0') {
            if (a[0] != b[0] || a[1] != b[1])
                return false;
            a += 2;
            b += 2;
            continue;
        }
        if (FoldAscii(*a) != FoldAscii(*b))
            return false;
        ++a;
        ++b;
    }
    return *a == *b;
}

std::string CCharRules::FoldAsciiUpper(const std::string& text) const
{
    std::string folded = text;
    for (size_t i = 0; i < folded.size();) {
        const size_t step = static_cast<size_t>(Next(folded.c_str() + i) - (folded.c_str() + i));
        if (step == 1)
            folded[i] = FoldAscii(folded[i]);
        i += step == 0 ? 1 : step;
    }
    return folded;
}

bool CCharRules::StartsWithNoCase(const char* text, const char* prefix) const
{
    while (*prefix != '\0') {
        if (*text == '\0')
            return false;
        if (IsLeadByte(*prefix) && prefix[1] != '\0') {
            if (prefix[0] != text[0] || prefix[1] != text[1])
                return false;
            prefix += 2;
            text += 2;
            continue;
        }
        if (FoldAscii(*prefix) != FoldAscii(*text))
            return false;
        ++prefix;
        ++text;
    }
    return true;
}

bool IsAscii(const std::string& text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace vt
