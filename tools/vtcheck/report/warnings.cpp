#include "tools/vtcheck/report/warnings.h"

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/control_file.h"
#include "common/quote.h"
#include "common/record_guard.h"
#include "common/library_path.h"
#include "common/run_log.h"
#include "common/wincode.h"
#include "engine/control/hash_list.h"
#include "engine/decide/file_plan.h"
#include "engine/decide/os_match.h"
#include "engine/decide/section_plan.h"
#include "engine/tell/outcome_text.h"
#include "engine/tell/plan_text.h"
#include "platform/log_file.h"
#include "tools/vtcheck/section_names.h"

namespace vtcheck {

namespace {

constexpr int kNamedSystems[] = {vt::kWin95, vt::kWin98, vt::kWinMe,
                                 vt::kWinNt4, vt::kWin2000, vt::kWinXp};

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

std::string Bracket(const std::string& section)
{
    return "[" + section + "]";
}

bool NamesSomeSystem(const std::string& item, const vt::CCharRules& rules)
{
    for (int code : kNamedSystems) {
        if (vt::OsItemMatches(item.c_str(), code, rules))
            return true;
    }
    return false;
}

void CheckControlSettings(const CControlReport& control, CWarningList& list)
{
    if (control.settings.libraryPath.empty())
        list.Add(WarningKind::Library, "",
                 "DllName " + vt::Quote(control.settings.dllName) + " gives no library to load: the updater "
                 "tells the user there is nothing to update");
    else if (!control.libraryFound)
        list.Add(WarningKind::Library, "",
                 "DllName " + vt::Quote(control.settings.dllName) + ": " + control.settings.libraryPath +
                     " is not there: the updater tells the user there is nothing to update");
    if (!control.settings.versionAddChar.empty() && control.settings.letter == '\0')
        list.Add(WarningKind::VersionAddChar, "",
                 "VersionAddChar " + vt::Quote(control.settings.versionAddChar) +
                     " holds no letter (A-Z, a-z): the build version is never marked");
}

void CheckLists(const vt::CSectionPlan& plan, const vt::CCharRules& rules, CWarningList& list)
{
    const vt::CEntrySection& entry = plan.entry;
    const std::string& section = entry.name;
    const std::string where = Bracket(section);
    if (!plan.unreadable.empty())
        list.Add(WarningKind::ValueTooLong, section, where + " " + plan.unreadable +
                                                        ": the section fails");
    if (!entry.availableVer.present)
        list.Add(WarningKind::NoAvailableVer, section, where + " has no AvailableVer: it never applies");
    if (!entry.os.present) {
        list.Add(WarningKind::OsItem, section,
                 where + " OS is present but empty: it names no system, so the section never applies");
        return;
    }
    for (const std::string& item : entry.os.items) {
        if (!NamesSomeSystem(item, rules))
            list.Add(WarningKind::OsItem, section,
                     where + " OS item " + vt::Quote(item) +
                         " names no system (ALL, 95, 98, ME, NT, 2K, XP)");
    }
}

void CheckTrace(const vt::CControlReader& control, const std::string& section,
                const vt::CDestinationTrace& trace, const vt::CCharRules& rules,
                CWarningList& list)
{
    const std::string where = Bracket(section);
    for (const vt::CMacroUse& use : trace.macros) {
        if (use.kind != vt::MacroKind::SectionReference)
            continue;
        const std::string macro = "%" + use.name + "%";
        const std::string upper = rules.FoldAsciiUpper(use.name);
        if (vt::ClassifyMacro(upper.c_str()) != vt::MacroKind::SectionReference) {
            list.Add(WarningKind::MacroCase, use.section,
                     Bracket(use.section) + " " + macro + " is a reference to section " +
                         Bracket(use.name) + ", not %" + upper + "%: macro names are upper case");
        } else if (!control.HasMethod(use.name)) {
            list.Add(WarningKind::ReferenceWithoutMethod, use.section,
                     Bracket(use.section) + " " + macro + " refers to " + Bracket(use.name) +
                         ", which has no Method: it stands for nothing, and a path that begins "
                         "with it lands at the root of the current drive");
        }
    }
    if (trace.tooDeep)
        list.Add(WarningKind::ReferenceLoop, section,
                 where + " references between sections nest deeper than they are followed "
                         "(a loop): the section fails");
    if (trace.unclosed)
        list.Add(WarningKind::UnclosedMacro, section,
                 where + " a '%' has no closing '%': the section fails");
    if (trace.noAppDir)
        list.Add(WarningKind::NoProductFolder, section,
                 where + " %APPDIR% is used, but no product folder can be read here: the "
                         "section fails");
    if (!trace.tooLong.empty())
        list.Add(WarningKind::PathTooLong, section, where + " destination: " + trace.tooLong);
}

void CheckFiles(const std::string& section, const std::string& destination,
                const std::vector<vt::CFilePlan>& files, const vt::CCharRules& rules,
                CWarningList& list)
{
    const std::string where = Bracket(section);
    for (size_t i = 0; i < files.size(); ++i) {
        const vt::CFilePlan& file = files[i];
        const std::string what = where + " " + vt::Quote(file.item) + ": ";
        switch (file.problem) {
        case vt::FileProblem::SourcePathTooLong:
        case vt::FileProblem::TargetPathTooLong:
            list.Add(WarningKind::PathTooLong, section, what + vt::FileProblemText(file));
            break;
        case vt::FileProblem::Wildcard:
            list.Add(WarningKind::Wildcard, section, what + vt::FileProblemText(file));
            break;
        case vt::FileProblem::TargetIsFolder:
            list.Add(WarningKind::TargetIsFolder, section, what + file.target + ": " + vt::FileProblemText(file));
            break;
        case vt::FileProblem::TargetIsPendingCopy:
            list.Add(WarningKind::TargetIsPendingCopy, section,
                     what + file.target + ": " + vt::FileProblemText(file));
            break;
        case vt::FileProblem::TargetIsPendingSource:
        case vt::FileProblem::TargetIsPendingTarget:
            list.Add(file.problem == vt::FileProblem::TargetIsPendingSource
                         ? WarningKind::TargetIsPendingSource
                         : WarningKind::TargetIsPendingTarget,
                     section, what + file.target + ": " + vt::FileProblemText(file));
            break;
        default:
            break;
        }
        if (!file.sourceFound && file.problem != vt::FileProblem::SourcePathTooLong &&
            file.problem != vt::FileProblem::Wildcard)
            list.Add(WarningKind::MissingFile, section,
                     what + file.source + " is missing from the update folder");
        if (file.target.empty())
            continue;
        for (size_t j = 0; j < i; ++j) {
            if (rules.EqualNoCase(files[j].target.c_str(), file.target.c_str())) {
                // Without a destination found here the target is the bare name.
                const std::string target = destination.empty() ? file.target.substr(1) : file.target;
                list.Add(WarningKind::SameTarget, section,
                         where + " File items " + vt::Quote(files[j].item) + " and " +
                             vt::Quote(file.item) + " both go to " + target);
                break;
            }
        }
    }
}

// A target that a section which applies here shares with an earlier one: the
// first such section and item, told once for each later item.
class CTargetsSoFar {
public:
    explicit CTargetsSoFar(const vt::CCharRules& rules) : m_rules(rules) {}

    void Check(const vt::CSectionPlan& later, std::vector<CWarning>& out) const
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

    // After Check: the section's targets are earlier ones for the sections after it.
    void Add(const vt::CSectionPlan& plan)
    {
        if (!plan.applies || !plan.destinationFound)
            return;
        for (const vt::CFilePlan& file : plan.files) {
            if (!file.target.empty())
                m_first.emplace(m_rules.FoldAsciiUpper(file.target),
                                std::make_pair(plan.section, file.item));
        }
    }

private:
    vt::CCharRules m_rules;
    // Folded target -> the first section and item that write it.
    std::unordered_map<std::string, std::pair<std::string, std::string>> m_first;
};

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

// The run record where LogFile points: never one of the update's own files
// (the program and the library leave it alone), and able to be written, since
// support asks for it first. guard holds every file of the update.
void CheckRecord(const CCheckReport& report, const vt::CRecordGuard& guard, CWarningList& list)
{
    const std::string& record = report.control.settings.logFile;
    if (record.empty())
        return;
    const std::string what = guard.Forbids(record);
    if (!what.empty()) {
        list.Add(WarningKind::LogFile, "",
                 "LogFile " + record + " is " + what +
                     ": the run record is never written into the update, so there is none");
        return;
    }
    const std::string problem = vt::RecordWriteProblem(record);
    if (!problem.empty())
        list.Add(WarningKind::LogFile, "",
                 "LogFile " + record + ": " + problem + ": the run record is not written");
}

// A source that fails its check against [Hashes], in a section that applies.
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

// The items of an entry section against [Hashes], whether or not it applies here.
void CheckHashItems(const vt::CSectionPlan& whatIf, const vt::CHashList& hashes,
                    const vt::CCharRules& rules, std::set<std::string>& items,
                    std::vector<CWarning>& out)
{
    for (const std::string& item : whatIf.entry.file.items) {
        items.insert(rules.FoldAsciiUpper(item));
        if (hashes.Required() && hashes.Find(item) == nullptr)
            out.push_back(CWarning{WarningKind::HashMissing, whatIf.section,
                                   Bracket(whatIf.section) + " " + vt::Quote(item) +
                                       ": RequireHashes is set and [Hashes] gives no hash for it: "
                                       "the file fails"});
    }
}

// A volume short of room stops the run before its first copy; one whose room
// cannot be read does not, but nothing then says the copies fit.
void CheckSpace(const std::vector<vt::CVolumeCost>& volumes, CWarningList& list)
{
    for (const vt::CVolumeCost& volume : volumes) {
        const std::string root = volume.root.empty() ? "the current drive" : volume.root;
        if (volume.Short())
            list.Add(WarningKind::DiskSpace, "",
                     root + ": " + vt::VolumeCostText(volume) + ": the run would copy nothing");
        else if (!volume.spaceRead)
            list.Add(WarningKind::DiskSpace, "", root + ": " + vt::VolumeCostText(volume));
    }
}

// The section's destination and files as they would be if it applied here:
// every section the updater reads is checked, whatever this machine is. Files
// are planned into the empty folder when no destination is found.
vt::CSectionPlan PlanAsIfApplied(const vt::CSectionPlan& plan, const vt::CControlReader& control,
                                 const vt::CRunContext& context,
                                 const vt::CMachineFacts& machine,
                                 const std::shared_ptr<const vt::CPendingRestart>& restart,
                                 const std::shared_ptr<vt::CDiskNow>& now)
{
    vt::CSectionPlan whatIf = plan;
    // Each on its own, as if it were the only section of the run.
    if (!whatIf.applies)
        vt::CRunPlanner(context, machine, now, restart).PlanActions(whatIf, control);
    if (!whatIf.destinationFound) {
        vt::CDiskView disk(context.rules, now);
        for (const std::string& item : whatIf.entry.file.items)
            whatIf.files.push_back(vt::PlanFile(item, "", context, disk));
    }
    return whatIf;
}

} // namespace

std::vector<CWarning> FindWarnings(const vt::CControlReader& control,
                                   const vt::CRunContext& context,
                                   const vt::CMachineFacts& machine, const CCheckReport& report)
{
    CWarningList list;
    CheckControlSettings(report.control, list);

    const vt::CHashList hashes = vt::ReadHashList(control, context.rules);
    const std::string& library = report.control.settings.libraryPath;
    vt::CRecordGuard guard =
        report.control.settings.logFile.empty()
            ? vt::CRecordGuard(context.rules)
            : vt::UpdateFilesGuard(
                  context.control, context.controlFile,
                  library.empty() ? std::string() : vt::LibraryFileLoaded(library, context.rules),
                  context.windowsDir, context.machineRoot, context.rules);

    // One section at a time, planned as if it applied, checked and let go: a
    // control file of many sections is never held planned whole. What is told
    // keeps the order of the kinds: the never-read sections first, which need
    // every reference, then each section's own, then those across sections.
    // Nothing changes while Vtcheck looks: the restart's pending work is read
    // once, and each name on the disk asked once for all the sections.
    const std::shared_ptr<const vt::CPendingRestart> restart = vt::ReadPendingRestart(context);
    const auto now = std::make_shared<vt::CDiskNow>(context.rules);
    std::set<std::string> referenced;
    std::vector<CWarning> ownWarnings;
    std::vector<CWarning> sameTargets;
    std::vector<CWarning> hashFailed;
    std::vector<CWarning> hashMissing;
    std::set<std::string> items;
    CTargetsSoFar targets(context.rules);
    for (size_t i = 0; i < report.sections.size(); ++i) {
        // A skipped section is kept by its reason alone: read again for its values.
        const vt::CSectionPlan* whole = report.sections.Whole(i);
        const std::string name = report.sections.Name(i);
        const vt::CSectionPlan plan =
            whole != nullptr
                ? *whole
                : vt::PlanSection(vt::ReadEntrySection(control, name, context.rules), control,
                                  context, machine);
        const vt::CSectionPlan whatIf = PlanAsIfApplied(plan, control, context, machine, restart, now);
        for (const vt::CMacroUse& use : whatIf.destinationTrace.macros) {
            if (use.kind == vt::MacroKind::SectionReference)
                referenced.insert(context.rules.FoldAsciiUpper(use.name));
        }
        CWarningList own;
        CheckLists(whatIf, context.rules, own);
        CheckTrace(control, whatIf.section, whatIf.destinationTrace, context.rules, own);
        CheckFiles(whatIf.section, whatIf.destinationFound ? whatIf.landingFolder : std::string(),
                   whatIf.files, context.rules, own);
        for (CWarning& warning : own.Take())
            ownWarnings.push_back(std::move(warning));
        targets.Check(plan, sameTargets);
        targets.Add(plan);
        if (!report.control.settings.logFile.empty() && whatIf.destinationFound) {
            for (const vt::CFilePlan& file : whatIf.files)
                guard.Forbid(file.target, "a target of the update (" + Bracket(whatIf.section) +
                                              " " + vt::Quote(file.item) + ")");
        }
        CheckHashFailed(plan, hashFailed);
        CheckHashItems(whatIf, hashes, context.rules, items, hashMissing);
    }

    CheckNeverRead(control, report, referenced, context.rules, list);
    for (const std::vector<CWarning>* told : {&ownWarnings, &sameTargets}) {
        for (const CWarning& warning : *told)
            list.Add(warning.kind, warning.section, warning.text);
    }
    CheckRecord(report, guard, list);
    for (const std::vector<CWarning>* told : {&hashFailed, &hashMissing}) {
        for (const CWarning& warning : *told)
            list.Add(warning.kind, warning.section, warning.text);
    }
    for (const vt::CListedHash& listed : hashes.Entries()) {
        if (items.count(context.rules.FoldAsciiUpper(listed.item)) == 0)
            list.Add(WarningKind::HashUnused, vt::kHashesSection,
                     "[Hashes] " + vt::Quote(listed.item) + " names no item of any entry section");
    }
    CheckSpace(report.volumes, list);
    return list.Take();
}

} // namespace vtcheck
