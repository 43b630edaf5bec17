// The lines of the lists this updater keeps for itself (the staging list, an
// undo set's record) hold fields a TAB apart: no path holds a TAB.
#pragma once

#include <string>
#include <vector>

namespace vt {

// The fields of line, split at every TAB: one more than its TABs, empty ones kept.
inline std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos
                                                                     : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

} // namespace vt
