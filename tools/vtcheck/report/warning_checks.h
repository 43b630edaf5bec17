// The checks FindWarnings puts a control file through, by what they look at.
#pragma once

#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/control_reader.h"
#include "common/record_guard.h"
#include "engine/control/hash_list.h"
#include "engine/decide/plan.h"
#include "engine/decide/section_plans.h"
#include "engine/decide/space_cost.h"
#include "platform/mbcs.h"
#include "tools/vtcheck/report/report.h"
#include "tools/vtcheck/report/warning_list.h"

namespace vtcheck {

// The file as a whole (file_warnings.cpp).
void CheckControlSettings(const CControlReport& control, CWarningList& list);
// The run record where LogFile points: never one of the update's own files
// (the program and the library leave it alone), and able to be written, since
// support asks for it first. guard holds every file of the update.
void CheckRecord(const CCheckReport& report, const vt::CRecordGuard& guard, CWarningList& list);
// A volume short of room stops the run before its first copy; one whose room
// cannot be read does not, but nothing then says the copies fit.
void CheckSpace(const std::vector<vt::CVolumeCost>& volumes, CWarningList& list);

// One section's own values, as if it applied (section_warnings.cpp).
void CheckLists(const vt::CSectionPlan& plan, const vt::CCharRules& rules, CWarningList& list);
// Those of its values that hold whatever the machine, and that no cell of the
// matrix shows: the matrix tells them as findings of their own.
void CheckEveryMachine(const vt::CEntrySection& entry, const vt::CCharRules& rules,
                       CWarningList& list);
// The keys of [Control] that nothing reads: on every machine too.
void CheckControlKeys(const vt::CControlReader& control, CWarningList& list);
void CheckTrace(const vt::CControlReader& control, const std::string& section,
                const vt::CDestinationTrace& trace, const vt::CCharRules& rules,
                CWarningList& list);
void CheckFiles(const std::string& section, const std::string& destination,
                const std::vector<vt::CFilePlan>& files, const vt::CCharRules& rules,
                CWarningList& list);

// Across sections (cross_section_warnings.cpp).
// Each target that a section which applies here shares with an earlier one:
// the first section and item that write it, told once for each later item, in
// the order of the sections and their items.
void CheckSameTargets(const vt::CSectionPlans& plans, const vt::CCharRules& rules,
                      std::vector<CWarning>& out);
// referenced: every section a destination refers to, folded.
void CheckNeverRead(const vt::CControlReader& control, const CCheckReport& report,
                    const std::set<std::string>& referenced, const vt::CCharRules& rules,
                    CWarningList& list);
// The keys that no reading asks for in each section that only a destination
// refers to (an entry section's are CheckEveryMachine's, [Control]'s
// CheckControlKeys'); a section never read has none read, and is not looked into.
void CheckUnknownKeys(const vt::CControlReader& control, size_t entrySections,
                      const std::set<std::string>& referenced, const vt::CCharRules& rules,
                      CWarningList& list);

// Against [Hashes] (hash_warnings.cpp).
// A source that fails its check against [Hashes], in a section that applies.
void CheckHashFailed(const vt::CSectionPlan& plan, std::vector<CWarning>& out);
// The items of an entry section against [Hashes], whether or not it applies
// here; items gathers them, folded.
void CheckHashItems(const vt::CSectionPlan& whatIf, const vt::CHashList& hashes,
                    const vt::CCharRules& rules, std::set<std::string>& items,
                    std::vector<CWarning>& out);
// The lines of [Hashes] that name none of items.
void CheckHashUnused(const vt::CHashList& hashes, const std::set<std::string>& items,
                     const vt::CCharRules& rules, CWarningList& list);

} // namespace vtcheck
