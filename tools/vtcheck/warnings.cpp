#include "tools/vtcheck/warnings.h"

#include <set>
#include <utility>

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
            list.Add(WarningKind::TargetIsPendingSource, section,
                     what + file.target + ": " + vt::FileProblemText(file));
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

void CheckSameTargetAcrossSections(const std::vector<vt::CSectionPlan>& sections,
                                   const vt::CCharRules& rules, CWarningList& list)
{
    for (size_t s = 0; s < sections.size(); ++s) {
        const vt::CSectionPlan& later = sections[s];
        if (!later.applies || !later.destinationFound)
            continue;
        for (const vt::CFilePlan& file : later.files) {
            if (file.target.empty())
                continue;
            bool told = false;
            for (size_t e = 0; e < s && !told; ++e) {
                const vt::CSectionPlan& earlier = sections[e];
                if (!earlier.applies || !earlier.destinationFound)
                    continue;
                for (const vt::CFilePlan& other : earlier.files) {
                    if (rules.EqualNoCase(other.target.c_str(), file.target.c_str())) {
                        list.Add(WarningKind::SameTarget, later.section,
                                 Bracket(earlier.section) + " " + vt::Quote(other.item) + " and " +
                                     Bracket(later.section) + " " + vt::Quote(file.item) +
                                     " both write " + file.target);
                        told = true;
                        break;
                    }
                }
            }
        }
    }
}

bool Contains(const std::vector<std::string>& names, const std::string& name, const vt::CCharRules& rules)
{
    for (const std::string& n : names) {
        if (rules.EqualNoCase(n.c_str(), name.c_str()))
            return true;
    }
    return false;
}

void CheckNeverRead(const vt::CControlReader& control, const CCheckReport& report,
                    const std::vector<std::string>& referenced, const vt::CCharRules& rules,
                    CWarningList& list)
{
    std::vector<std::string> read;
    for (const vt::CSectionPlan& plan : report.sections)
        read.push_back(plan.section);
    for (const std::string& name : control.SectionNames()) {
        if (rules.EqualNoCase(name.c_str(), vt::kControlSection) ||
            rules.EqualNoCase(name.c_str(), vt::kHashesSection) || Contains(read, name, rules))
            continue;
        const std::string where = Bracket(name);
        if (!AllDigits(name)) {
            if (!Contains(referenced, name, rules))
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
    }
}

// The run record where LogFile points: never one of the update's own files
// (the program and the library leave it alone), and able to be written, since
// support asks for it first.
void CheckRecord(const CCheckReport& report, const vt::CRunContext& context,
                 const std::vector<vt::CSectionPlan>& whatIf, CWarningList& list)
{
    const std::string& record = report.control.settings.logFile;
    if (record.empty())
        return;
    const std::string& library = report.control.settings.libraryPath;
    vt::CRecordGuard guard = vt::UpdateFilesGuard(
        context.control, context.controlFile,
        library.empty() ? std::string() : vt::LibraryFileLoaded(library, context.rules),
        context.windowsDir, context.machineRoot, context.rules);
    for (const vt::CSectionPlan& plan : whatIf) {
        if (!plan.destinationFound)
            continue;
        for (const vt::CFilePlan& file : plan.files)
            guard.Forbid(file.target, "a target of the update (" + Bracket(plan.section) + " " +
                                          vt::Quote(file.item) + ")");
    }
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

// [Hashes] against the items of every entry section the updater reads, whether
// or not it applies here, and the sources checked as the run checks them.
void CheckHashes(const vt::CHashList& hashes, const CCheckReport& report,
                 const std::vector<vt::CSectionPlan>& whatIf, const vt::CCharRules& rules,
                 CWarningList& list)
{
    for (const vt::CSectionPlan& plan : report.sections) {
        for (const vt::CFilePlan& file : plan.files) {
            if (file.hash.Failed())
                list.Add(WarningKind::HashFailed, plan.section,
                         Bracket(plan.section) + " " + vt::Quote(file.item) + ": " + file.source +
                             ": " + vt::SourceHashText(file.hash) +
                             ": the updater copies nothing at all");
        }
    }
    std::set<std::string> items;
    for (const vt::CSectionPlan& plan : whatIf) {
        for (const std::string& item : plan.entry.file.items) {
            items.insert(rules.FoldAsciiUpper(item));
            if (hashes.Required() && hashes.Find(item) == nullptr)
                list.Add(WarningKind::HashMissing, plan.section,
                         Bracket(plan.section) + " " + vt::Quote(item) +
                             ": RequireHashes is set and [Hashes] gives no hash for it: the file "
                             "fails");
        }
    }
    for (const vt::CListedHash& listed : hashes.Entries()) {
        if (items.count(rules.FoldAsciiUpper(listed.item)) == 0)
            list.Add(WarningKind::HashUnused, vt::kHashesSection,
                     "[Hashes] " + vt::Quote(listed.item) + " names no item of any entry section");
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
                                 const vt::CMachineFacts& machine)
{
    vt::CSectionPlan whatIf = plan;
    if (!whatIf.applies)
        vt::CRunPlanner(context, machine).PlanActions(whatIf, control);
    if (!whatIf.destinationFound) {
        vt::CDiskView disk(context.rules);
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

    std::vector<vt::CSectionPlan> whatIf;
    for (const vt::CSectionPlan& plan : report.sections)
        whatIf.push_back(PlanAsIfApplied(plan, control, context, machine));

    // Section references seen while resolving destinations, so that a named
    // section that only serves as a destination is not taken for a stray one.
    std::vector<std::string> referenced;
    for (const vt::CSectionPlan& plan : whatIf) {
        for (const vt::CMacroUse& use : plan.destinationTrace.macros) {
            if (use.kind == vt::MacroKind::SectionReference)
                referenced.push_back(use.name);
        }
    }
    CheckNeverRead(control, report, referenced, context.rules, list);

    for (const vt::CSectionPlan& plan : whatIf) {
        CheckLists(plan, context.rules, list);
        CheckTrace(control, plan.section, plan.destinationTrace, context.rules, list);
        CheckFiles(plan.section, plan.destinationFound ? plan.landingFolder : std::string(),
                   plan.files, context.rules, list);
    }
    CheckSameTargetAcrossSections(report.sections, context.rules, list);
    CheckRecord(report, context, whatIf, list);
    CheckHashes(vt::ReadHashList(control, context.rules), report, whatIf, context.rules, list);
    CheckSpace(report.volumes, list);
    return list.Take();
}

} // namespace vtcheck
