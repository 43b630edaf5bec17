// Small helpers for the reasons the checks give in words.
#pragma once

#include <string>

#include "platform/app.h"

namespace vt {

// "a", "b", "c" (each item in quotes, comma-separated).
inline CString QuoteList(const CStringArray& items)
{
    CString text;
    for (const CString& item : items) {
        if (!text.empty())
            text += ", ";
        text += "\"" + item + "\"";
    }
    return text;
}

inline CString Quote(const CString& text)
{
    return "\"" + text + "\"";
}

// Stores a reason when the caller asked for one.
inline bool Fail(CString* why, const CString& reason)
{
    if (why != nullptr)
        *why = reason;
    return false;
}

} // namespace vt
