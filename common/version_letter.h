// The build-version letter an update names in VersionAddChar.
#pragma once

namespace vt {

// The first ASCII letter (A-Z, a-z) of value; digits, punctuation and bytes from
// 0x80 up are passed over. 0 when there is none.
inline char VersionLetter(const char* value)
{
    for (const char* p = value; *p != '\0'; ++p) {
        if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))
            return *p;
    }
    return '\0';
}

} // namespace vt
