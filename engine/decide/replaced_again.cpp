#include "engine/decide/replaced_again.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "common/quote.h"
#include "platform/file_set.h"

namespace vt {

namespace {

struct CTargetOf {
    CFilePlan* file = nullptr;
    std::string by;  // [2] "B\f01.dll": the section and item that write it
};

} // namespace

void MarkReplacedAgain(CSectionPlans& plans, const CCharRules& rules)
{
    std::vector<CTargetOf> writes;
    std::vector<std::string> targets;
    for (size_t s = 0; s < plans.size(); ++s) {
        CSectionPlan* plan = plans.Whole(s);
        if (plan == nullptr || !plan->FilesWillBeTried())
            continue;
        for (CFilePlan& file : plan->files) {
            file.replacedBy.clear();
            if (!file.WillBeTried() || file.target.empty())
                continue;
            writes.push_back(CTargetOf{&file, "[" + plan->section + "] " + Quote(file.item)});
            targets.push_back(file.target);
        }
    }
    // Each target by the set's own entry for it, however it is spelled, and the
    // last write of it.
    const CFileSet set(targets, rules);
    std::vector<const std::string*> entry(writes.size());
    std::unordered_map<const std::string*, size_t> last;
    for (size_t i = 0; i < writes.size(); ++i) {
        entry[i] = set.Find(targets[i]);
        last[entry[i]] = i;
    }
    for (size_t i = 0; i < writes.size(); ++i) {
        const size_t by = last[entry[i]];
        if (by != i)
            writes[i].file->replacedBy = writes[by].by;
    }
}

} // namespace vt
