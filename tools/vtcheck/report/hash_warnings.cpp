// Warnings about the sources against [Hashes]: a source that fails its check,
// an item without a hash where one is required, a hash for no item.
#include <set>
#include <string>
#include <vector>

#include "common/control_file.h"
#include "common/quote.h"
#include "engine/tell/plan_text.h"
#include "tools/vtcheck/report/warning_checks.h"

namespace vtcheck {

// Goes by the hash results already held in the plan and adds one warning for each file that
// failed, so a section can give several.
void CheckHashFailed(const vt::CSectionPlan& plan, std::vector<CWarning>& out)
{
    for (const vt::CFilePlan& file : plan.files) {
        if (file.hash.Failed())
            out.push_back(CWarning{WarningKind::HashFailed, plan.section,
                                   Bracket(plan.section) + " " + vt::Quote(file.item) + ": " +
                                       file.source + ": " + vt::SourceHashText(file.hash) +
                                       ": the updater copies nothing at all"});
    }
}

// Does two jobs in one pass: it warns of items that lack a required hash, and it adds the
// section's items to the set that CheckHashUnused reads. That set must have been filled from all
// entry sections first, or hashes in use would be reported as unused.
void CheckHashItems(const vt::CSectionPlan& whatIf, const vt::CHashList& hashes,
                    const vt::CCharRules& rules, std::set<std::string>& items,
                    std::vector<CWarning>& out)
{
    for (const std::string& item : whatIf.entry.file.items) {
        // Added before the test below, so the set is complete whether or not hashes are required.
        items.insert(rules.FoldAsciiUpper(item));
        if (hashes.Required() && hashes.Find(item) == nullptr)
            out.push_back(CWarning{WarningKind::HashMissing, whatIf.section,
                                   Bracket(whatIf.section) + " " + vt::Quote(item) +
                                       ": RequireHashes is set and [Hashes] gives no hash for it: "
                                       "the file fails"});
    }
}

// Looks from the other side: each listed hash must name an item gathered by CheckHashItems. Both
// fold the name by the same rule; a lookup by the raw spelling would miss items already in the
// set.
void CheckHashUnused(const vt::CHashList& hashes, const std::set<std::string>& items,
                     const vt::CCharRules& rules, CWarningList& list)
{
    for (const vt::CListedHash& listed : hashes.Entries()) {
        if (items.count(rules.FoldAsciiUpper(listed.item)) == 0)
            list.Add(WarningKind::HashUnused, vt::kHashesSection,
                     "[Hashes] " + vt::Quote(listed.item) + " names no item of any entry section");
    }
}

} // namespace vtcheck
