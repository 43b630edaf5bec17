// Paths held so that a file is found among them by any spelling of it: what
// the staging list, the restart's lists and a plan's targets are compared by.
// Each path's full form is had once, when the set is made, and looked up by its
// text; the short (8.3) forms, which ask the file system, are had only where a
// spelling can be one (it holds a '~'), so that a set of hundreds of copies
// costs no more to search than one of a few.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/mbcs.h"

namespace vt {

class CFileSet {
public:
    CFileSet(const std::vector<std::string>& paths, const CCharRules& rules);

    // The path of the set that names path's file, in the set's own spelling;
    // null when none does. Two spellings name one file when their full forms
    // are equal without regard to case, or, where both files exist, their
    // short forms are.
    const std::string* Find(const std::string& path) const;

    bool Holds(const std::string& path) const { return Find(path) != nullptr; }
    bool Empty() const { return m_entries.empty(); }

private:
    struct CEntry {
        std::string path;
        std::string full;         // its full form
        bool mayBeShort = false;  // holds a '~'
        mutable bool briefAsked = false;
        mutable std::string brief;
    };
    const std::string& BriefOf(const CEntry& entry) const;

    CCharRules m_rules;
    std::vector<CEntry> m_entries;
    std::unordered_map<std::string, size_t> m_byFullForm;  // folded full form → first entry
    bool m_anyMayBeShort = false;
};

} // namespace vt
