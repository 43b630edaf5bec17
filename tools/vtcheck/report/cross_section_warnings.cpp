// Warnings that need more than one section: targets two applying sections
// share, and sections the updater never reads.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "common/control_file.h"
#include "common/quote.h"
#include "engine/control/unknown_keys.h"
#include "engine/decide/replaced_again.h"
#include "tools/vtcheck/report/warning_checks.h"
#include "tools/vtcheck/section_names.h"

namespace vtcheck {

void CheckSameTargets(const vt::CSectionPlans& plans, const vt::CCharRules& rules,
                      std::vector<CWarning>& out)
{
    std::vector<const vt::CSectionPlan*> applying;
    for (size_t i = 0; i < plans.size(); ++i) {
        const vt::CSectionPlan* plan = plans.Whole(i);
        if (plan != nullptr && plan->applies && plan->destinationFound)
            applying.push_back(plan);
    }
    // Two items of one section are told by the section's own warnings.
    struct CLater {
        vt::CTargetWrite later;
        vt::CTargetWrite first;
    };
    std::vector<CLater> told;
    for (const auto& same : vt::SameTargets(applying, vt::Writes::Named, rules)) {
        for (const vt::CTargetWrite& write : same) {
            if (write.plan != same.front().plan)
                told.push_back(CLater{write, same.front()});
        }
    }
    std::sort(told.begin(), told.end(), [](const CLater& a, const CLater& b) {
        return a.later.plan != b.later.plan ? a.later.plan < b.later.plan
                                            : a.later.file < b.later.file;
    });
    for (const CLater& entry : told) {
        const vt::CSectionPlan& later = *applying[entry.later.plan];
        const vt::CSectionPlan& first = *applying[entry.first.plan];
        const vt::CFilePlan& file = later.files[entry.later.file];
        out.push_back(CWarning{WarningKind::SameTarget, later.section,
                               Bracket(first.section) + " " +
                                   vt::Quote(first.files[entry.first.file].item) + " and " +
                                   Bracket(later.section) + " " + vt::Quote(file.item) +
                                   " both write " + file.target});
    }
}

namespace {

// Whether the updater reads section name as an entry section: one of [1] to
// [count], spelt as the updater spells them.
bool IsEntrySectionRead(const std::string& name, size_t count)
{
    if (!AllDigits(name) || name[0] == '0' || name.size() > std::to_string(count).size())
        return false;
    // Digits only, no more than count has: the number cannot overflow. (The C
    // runtime's conversions would bring its locale's character tests in.)
    size_t number = 0;
    for (char digit : name)
        number = number * 10 + static_cast<size_t>(digit - '0');
    return number <= count;
}

} // namespace

void CheckNeverRead(const vt::CControlReader& control, const CCheckReport& report,
                    const std::set<std::string>& referenced, const vt::CCharRules& rules,
                    CWarningList& list)
{
    control.VisitSectionNames([&](const std::string& name) {
        if (rules.EqualNoCase(name.c_str(), vt::kControlSection) ||
            rules.EqualNoCase(name.c_str(), vt::kHashesSection) ||
            IsEntrySectionRead(name, report.sections.size()))
            return;
        const std::string where = Bracket(name);
        if (!AllDigits(name)) {
            if (referenced.count(rules.FoldAsciiUpper(name)) == 0)
                list.Add(WarningKind::NeverRead, name,
                         where + " is never read: it is not [Control], not an entry section, and "
                                 "no destination refers to it");
        } else if (name == report.endsAt) {
            list.Add(WarningKind::NeverRead, name,
                     where + " has no Method: the list of entry sections ends here, so it and "
                             "every section after it are never applied");
        } else if (name[0] == '0') {
            list.Add(WarningKind::NeverRead, name,
                     where + " is never read: entry sections are numbered 1, 2, 3 without "
                             "leading zeros");
        } else {
            list.Add(WarningKind::NeverRead, name,
                     where + " is never read: the list of entry sections ends at " +
                         Bracket(report.endsAt) + ", the first number without Method");
        }
    });
}

void CheckUnknownKeys(const vt::CControlReader& control, size_t entrySections,
                      const std::set<std::string>& referenced, const vt::CCharRules& rules,
                      CWarningList& list)
{
    const auto tell = [&list](const std::string& section,
                              const std::vector<vt::CUnknownKey>& unknown) {
        for (const vt::CUnknownKey& key : unknown)
            list.Add(WarningKind::UnknownKey, section,
                     Bracket(section) + " " + vt::UnknownKeyText(key));
    };
    if (referenced.empty())
        return;
    // Named as the file spells them; the profile functions read the first
    // section of a name alone. Only the few referenced are kept, whatever the
    // number of sections.
    std::set<std::string> told;
    control.VisitSectionNames([&](const std::string& name) {
        const std::string folded = rules.FoldAsciiUpper(name);
        if (referenced.count(folded) == 0 || !told.insert(folded).second)
            return;
        if (!rules.EqualNoCase(name.c_str(), vt::kControlSection) &&
            !rules.EqualNoCase(name.c_str(), vt::kHashesSection) &&
            !IsEntrySectionRead(name, entrySections))
            tell(name, vt::UnknownReferencedKeys(control, name));
    });
}

} // namespace vtcheck
