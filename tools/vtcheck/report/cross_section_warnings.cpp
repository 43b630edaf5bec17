// Warnings that need more than one section: targets two applying sections
// share, and sections the updater never reads.
#include <set>
#include <string>
#include <vector>

#include "common/control_file.h"
#include "common/quote.h"
#include "tools/vtcheck/report/warning_checks.h"
#include "tools/vtcheck/section_names.h"

namespace vtcheck {

void CTargetsSoFar::Check(const vt::CSectionPlan& later, std::vector<CWarning>& out) const
{
    if (!later.applies || !later.destinationFound)
        return;
    for (const vt::CFilePlan& file : later.files) {
        if (file.target.empty())
            continue;
        const auto earlier = m_first.find(m_rules.FoldAsciiUpper(file.target));
        if (earlier == m_first.end())
            continue;
        out.push_back(CWarning{WarningKind::SameTarget, later.section,
                               Bracket(earlier->second.first) + " " +
                                   vt::Quote(earlier->second.second) + " and " +
                                   Bracket(later.section) + " " + vt::Quote(file.item) +
                                   " both write " + file.target});
    }
}

void CTargetsSoFar::Add(const vt::CSectionPlan& plan)
{
    if (!plan.applies || !plan.destinationFound)
        return;
    for (const vt::CFilePlan& file : plan.files) {
        if (!file.target.empty())
            m_first.emplace(m_rules.FoldAsciiUpper(file.target),
                            std::make_pair(plan.section, file.item));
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

} // namespace vtcheck
