// Warnings about one entry section's own values: its lists, its destination
// and its files, as they would be if it applied here.
#include <string>
#include <vector>

#include "common/control_file.h"
#include "common/quote.h"
#include "engine/control/unknown_keys.h"
#include "engine/decide/replaced_again.h"
#include "engine/decide/os_match.h"
#include "engine/tell/outcome_text.h"
#include "tools/vtcheck/report/warning_checks.h"

namespace vtcheck {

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
    // An empty OS has no items: the others hold on every machine all the same.
    if (!entry.os.present)
        list.Add(WarningKind::OsItem, section,
                 where + " OS is present but empty: it names no system, so the section never applies");
    CheckEveryMachine(entry, rules, list);
}

void CheckEveryMachine(const vt::CEntrySection& entry, const vt::CCharRules& rules,
                       CWarningList& list)
{
    for (const std::string& item : entry.os.items) {
        if (!vt::OsItemNamesSystem(item.c_str(), rules))
            list.Add(WarningKind::OsItem, entry.name,
                     Bracket(entry.name) + " OS item " + vt::Quote(item) +
                         " names no system (ALL, 95, 98, ME, NT, 2K, XP)");
    }
    for (const vt::CUnknownKey& unknown : entry.unknownKeys)
        list.Add(WarningKind::UnknownKey, entry.name,
                 Bracket(entry.name) + " " + vt::UnknownKeyText(unknown));
}

void CheckControlKeys(const vt::CControlReader& control, CWarningList& list)
{
    for (const vt::CUnknownKey& unknown : vt::UnknownControlKeys(control))
        list.Add(WarningKind::UnknownKey, vt::kControlSection,
                 Bracket(vt::kControlSection) + " " + vt::UnknownKeyText(unknown));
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
    // Each file that names a target an earlier file of the section names: the first such.
    std::vector<const vt::CFilePlan*> named;
    for (const vt::CFilePlan& file : files)
        named.push_back(&file);
    constexpr size_t kFirst = static_cast<size_t>(-1);
    std::vector<size_t> firstOf(files.size(), kFirst);
    for (const std::vector<size_t>& same : vt::SameTargetFiles(named, rules)) {
        for (size_t k = 1; k < same.size(); ++k)
            firstOf[same[k]] = same[0];
    }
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
        if (firstOf[i] == kFirst)
            continue;
        // Without a destination found here the target is the bare name.
        const std::string target = destination.empty() ? file.target.substr(1) : file.target;
        list.Add(WarningKind::SameTarget, section,
                 where + " File items " + vt::Quote(files[firstOf[i]].item) + " and " +
                     vt::Quote(file.item) + " both go to " + target);
    }
}

} // namespace vtcheck
