// The build-version letter an update names in VersionAddChar.
#pragma once

#include <windows.h>

#include "platform/mbcs.h"

namespace vt {

// The build version is read in a buffer of this size: at most 258 characters.
constexpr DWORD kBuildVersionSize = 259;

inline bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The first ASCII letter (A-Z, a-z) of value, taken character by character:
// digits, punctuation and other characters are passed over, and so is a
// double-byte character whose trail byte equals a letter. 0 when there is none.
inline char VersionLetter(const char* value, const CCharRules& rules)
{
    for (const char* p = value; *p != '\0'; p = rules.Next(p)) {
        if (rules.Next(p) == p + 1 && IsAsciiLetter(*p))
            return *p;
    }
    return '\0';
}

// Whether version carries letter among the letters that fully applied updates
// appended to it: the ASCII letters it ends with. A stamp looks at the last one
// only, but an update whose letter a later update's letter follows is applied
// all the same, and asking for it again would stamp its letter once more and
// take the later update's off the end.
inline bool CarriesLetter(const char* version, char letter, const CCharRules& rules)
{
    const char* letters = version;  // where the run of letters at its end starts
    for (const char* p = version; *p != '\0'; p = rules.Next(p)) {
        if (rules.Next(p) != p + 1 || !IsAsciiLetter(*p))
            letters = rules.Next(p);
    }
    for (const char* p = letters; *p != '\0'; ++p) {
        if (*p == letter)
            return true;
    }
    return false;
}

} // namespace vt
