// How the Windows profile functions read the lines of a file once it is in
// Unicode: what they take for a blank, how they fold a name, and where a
// header's name and a key line's name and value lie. CControlIndex reads by
// these, so that it answers as they do.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace vt {
namespace profile {

// The blanks the profile functions strip around names and values: not the other
// control characters, nor a no-break or ideographic space.
bool IsBlank(wchar_t c);

// Only ASCII letters fold: the profile functions tell "\xc4" from "\xe4".
wchar_t Fold(wchar_t c);

bool IsQuote(wchar_t c);

// Text of the ANSI code page in Unicode, as the profile functions turn it.
std::wstring ToWide(const char* text, size_t length);

// Unicode text back in the ANSI code page, as the profile functions give a value.
std::string ToAnsi(const wchar_t* text, size_t length);

// The profile functions keep names and values as zero-terminated strings: a
// zero character ends one early.
size_t LengthToZero(const wchar_t* text, size_t length);

// A name as the profile functions compare it: without blanks around it, cut at a
// zero, ASCII letters folded.
std::wstring FoldedName(const char* name);

// text[begin, begin + length) with its ASCII letters folded.
std::wstring Folded(const std::wstring& text, size_t begin, size_t length);

// Where the name of the section that text[begin, end) heads lies (blanks around
// it gone, cut at a zero): the name runs to the line's last ']', and the rest of
// the line is lost. False for a line that heads no section.
bool HeaderName(const std::wstring& text, size_t begin, size_t end, size_t& nameBegin,
                size_t& nameLength);

// A line of a section's body taken apart: false for a blank one, which the
// profile functions skip. The name runs to the first '='; a line without one
// has a name and no value.
bool ParseKeyLine(const std::wstring& text, size_t& nameBegin, size_t& nameLength,
                  size_t& valueBegin, size_t& valueLength, bool& hasValue);

} // namespace profile
} // namespace vt
