// The warnings of one control file as they are found, before FindWarnings
// hands them out.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/vtcheck/report/report.h"

namespace vtcheck {

class CWarningList {
public:
    // A macro or a loop met through a reference shows again in every section
    // that refers to it; it is told once.
    void Add(WarningKind kind, const std::string& section, const std::string& text)
    {
        if (m_seen.insert(std::make_pair(static_cast<int>(kind), text)).second)
            m_warnings.push_back(CWarning{kind, section, text});
    }
    std::vector<CWarning> Take() { return std::move(m_warnings); }

private:
    std::vector<CWarning> m_warnings;
    std::set<std::pair<int, std::string>> m_seen;
};

inline std::string Bracket(const std::string& section)
{
    return "[" + section + "]";
}

} // namespace vtcheck
