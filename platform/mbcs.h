// Character rules of a multibyte (single- or double-byte) ANSI code page.
// In a double-byte code page such as 932 a trail byte can equal '\' or ',';
// these searches step over whole characters so that a trail byte is never
// taken for the character searched for.
#pragma once

#include <windows.h>

#include <string>

namespace vt {

class CCharRules {
public:
    // CP_ACP: the system's ANSI code page (what the shipped binaries use).
    explicit CCharRules(UINT codePage = CP_ACP) : m_codePage(codePage) {}

    UINT CodePage() const { return m_codePage; }
    bool IsLeadByte(char c) const;

    // The position of the next character; a lead byte followed by the end stays one byte.
    const char* Next(const char* p) const;

    // The start of the last character of text, or null for an empty text.
    const char* LastChar(const char* text) const;
    // True when the last character of text is c (never a trail byte equal to c).
    bool EndsWith(const char* text, char c) const;

    // First / last occurrence of a single-byte character, or null.
    const char* FindChar(const char* text, char c) const;
    const char* FindLastChar(const char* text, char c) const;

    // Case-insensitive comparisons; only single-byte ASCII letters fold, so a
    // trail byte is never changed or matched as a letter.
    bool EqualNoCase(const char* a, const char* b) const;
    // text with its single-byte ASCII letters in upper case; a trail byte that
    // equals a letter stays as it is. Two texts EqualNoCase holds equal fold alike.
    std::string FoldAsciiUpper(const std::string& text) const;
    // True when text begins with prefix (an empty prefix always matches).
    bool StartsWithNoCase(const char* text, const char* prefix) const;

private:
    UINT m_codePage;
};

// Whether every byte of text is below 0x80: it reads alike in every code page.
bool IsAscii(const std::string& text);

} // namespace vt
