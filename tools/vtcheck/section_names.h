// What Vtcheck reads in the names of a control file's sections.
#pragma once

#include <string>

namespace vtcheck {

// A name of digits only, as the entry sections' are ("1", "12"); not an empty one.
inline bool AllDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace vtcheck
