#include "tools/vtcheck/warnings.h"

#include <set>
#include <utility>

#include "common/control_file.h"
#include "common/wincode.h"
#include "engine/os_match.h"
#include "tools/vtcheck/section_names.h"

namespace vtcheck {

namespace {

constexpr int kNamedSystems[] = {vt::kWin95, vt::kWin98, vt::kWinMe,
                                 vt::kWinNt4, vt::kWin2000, vt::kWinXp};

class CWarningList {
public:
    // A macro or a loop met through a reference shows again in every section
    // that refers to it; it is told once.
    void Add(WarningKind kind, const CString& section, const CString& text)
    {
        if (m_seen.insert(std::make_pair(static_cast<int>(kind), text)).second)
            m_warnings.push_back(CWarning{kind, section, text});
    }
    std::vector<CWarning> Take() { return std::move(m_warnings); }

private:
    std::vector<CWarning> m_warnings;
    std::set<std::pair<int, CString>> m_seen;
};

CString Bracket(const CString& section)
{
    return "[" + section + "]";
}

CString Quoted(const CString& text)
{
    return "\"" + text + "\"";
}

bool AllDigits(const CString& text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

CString AsciiUpper(const CString& text)
{
    CString upper = text;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

bool NamesSomeSystem(const CString& item, const vt::CCharRules& rules)
{
    for (int code : kNamedSystems) {
        if (vt::OsItemMatches(item.c_str(), code, rules))
            return true;
    }
    return false;
}

void CheckControlSettings(const CControlReport& control, CWarningList& list)
{
    if (control.libraryPath.empty())
        list.Add(WarningKind::Library, "",
                 "DllName " + Quoted(control.dllName) + " gives no library to load: the updater "
                 "tells the user there is nothing to update");
    else if (!control.libraryFound)
        list.Add(WarningKind::Library, "",
                 "DllName " + Quoted(control.dllName) + ": " + control.libraryPath +
                     " is not there: the updater tells the user there is nothing to update");
    if (!control.versionAddChar.empty() && control.letter == '\0')
        list.Add(WarningKind::VersionAddChar, "",
                 "VersionAddChar " + Quoted(control.versionAddChar) +
                     " holds no letter (A-Z, a-z): the build version is never marked");
}

void CheckLists(vt::CReplaceLibApp& lib, const CString& section, CWarningList& list)
{
    const CString where = Bracket(section);
    vt::CStringArray items;
    if (!lib.ReadVersionItems(section.c_str(), items))
        list.Add(WarningKind::NoAvailableVer, section, where + " has no AvailableVer: it never applies");
    if (!lib.ReadOsItems(section.c_str(), items)) {
        list.Add(WarningKind::OsItem, section,
                 where + " OS is present but empty: it names no system, so the section never applies");
        return;
    }
    for (const CString& item : items) {
        if (!NamesSomeSystem(item, lib.m_rules))
            list.Add(WarningKind::OsItem, section,
                     where + " OS item " + Quoted(item) +
                         " names no system (ALL, 95, 98, ME, NT, 2K, XP)");
    }
}

void CheckTrace(vt::CReplaceLibApp& lib, const CString& section, const vt::CDestinationTrace& trace,
                CWarningList& list)
{
    const CString where = Bracket(section);
    for (const vt::CMacroUse& use : trace.macros) {
        if (use.kind != vt::MacroKind::SectionReference)
            continue;
        const CString macro = "%" + use.name + "%";
        const CString upper = AsciiUpper(use.name);
        if (vt::ClassifyMacro(upper.c_str()) != vt::MacroKind::SectionReference) {
            list.Add(WarningKind::MacroCase, use.section,
                     Bracket(use.section) + " " + macro + " is a reference to section " +
                         Bracket(use.name) + ", not %" + upper + "%: macro names are upper case");
        } else if (!lib.HasMethod(use.name.c_str())) {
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
    if (!trace.tooLong.empty())
        list.Add(WarningKind::PathTooLong, section, where + " destination: " + trace.tooLong);
}

void CheckFiles(vt::CReplaceLibApp& lib, const CString& section, const CString& destination,
                CWarningList& list)
{
    const CString where = Bracket(section);
    std::vector<vt::CFilePlan> files;
    for (const CString& item : lib.FileItems(section.c_str()))
        files.push_back(lib.PlanFile(item.c_str(), destination.c_str()));
    for (size_t i = 0; i < files.size(); ++i) {
        const vt::CFilePlan& file = files[i];
        const CString what = where + " " + Quoted(file.item) + ": ";
        switch (file.problemKind) {
        case vt::FileProblem::SourcePathTooLong:
        case vt::FileProblem::TargetPathTooLong:
            list.Add(WarningKind::PathTooLong, section, what + file.problem);
            break;
        case vt::FileProblem::Wildcard:
            list.Add(WarningKind::Wildcard, section, what + file.problem);
            break;
        default:
            break;
        }
        if (!file.sourceFound && file.problemKind != vt::FileProblem::SourcePathTooLong &&
            file.problemKind != vt::FileProblem::Wildcard)
            list.Add(WarningKind::MissingFile, section,
                     what + file.source + " is missing from the update folder");
        if (file.target.empty())
            continue;
        for (size_t j = 0; j < i; ++j) {
            if (lib.m_rules.EqualNoCase(files[j].target.c_str(), file.target.c_str())) {
                // Without a destination found here the target is the bare name.
                const CString target = destination.empty() ? file.target.substr(1) : file.target;
                list.Add(WarningKind::SameTarget, section,
                         where + " File items " + Quoted(files[j].item) + " and " +
                             Quoted(file.item) + " both go to " + target);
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
        if (!later.fits || !later.destinationFound)
            continue;
        for (const vt::CFilePlan& file : later.files) {
            if (file.target.empty())
                continue;
            bool told = false;
            for (size_t e = 0; e < s && !told; ++e) {
                const vt::CSectionPlan& earlier = sections[e];
                if (!earlier.fits || !earlier.destinationFound)
                    continue;
                for (const vt::CFilePlan& other : earlier.files) {
                    if (rules.EqualNoCase(other.target.c_str(), file.target.c_str())) {
                        list.Add(WarningKind::SameTarget, later.section,
                                 Bracket(earlier.section) + " " + Quoted(other.item) + " and " +
                                     Bracket(later.section) + " " + Quoted(file.item) +
                                     " both write " + file.target);
                        told = true;
                        break;
                    }
                }
            }
        }
    }
}

bool Contains(const vt::CStringArray& names, const CString& name, const vt::CCharRules& rules)
{
    for (const CString& n : names) {
        if (rules.EqualNoCase(n.c_str(), name.c_str()))
            return true;
    }
    return false;
}

void CheckNeverRead(const CCheckReport& report, const vt::CStringArray& referenced,
                    const vt::CCharRules& rules, CWarningList& list)
{
    vt::CStringArray read;
    for (const vt::CSectionPlan& plan : report.sections)
        read.push_back(plan.section);
    for (const CString& name : ReadSectionNames(report.controlFile.c_str())) {
        if (rules.EqualNoCase(name.c_str(), vt::kControlSection) || Contains(read, name, rules))
            continue;
        const CString where = Bracket(name);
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

} // namespace

std::vector<CWarning> FindWarnings(vt::CReplaceLibApp& lib, const CCheckReport& report)
{
    CWarningList list;
    CheckControlSettings(report.control, list);

    // Section references seen while resolving destinations, so that a named
    // section that only serves as a destination is not taken for a stray one.
    vt::CStringArray referenced;
    std::vector<std::pair<CString, vt::CDestinationTrace>> traces;
    std::vector<CString> destinations;
    for (const vt::CSectionPlan& plan : report.sections) {
        vt::CDestinationTrace trace;
        CString destination;
        lib.ResolveDestination(plan.section.c_str(), destination, &trace);
        for (const vt::CMacroUse& use : trace.macros) {
            if (use.kind == vt::MacroKind::SectionReference)
                referenced.push_back(use.name);
        }
        traces.emplace_back(plan.section, std::move(trace));
        destinations.push_back(destination);
    }
    CheckNeverRead(report, referenced, lib.m_rules, list);

    for (size_t i = 0; i < report.sections.size(); ++i) {
        const CString& section = report.sections[i].section;
        CheckLists(lib, section, list);
        CheckTrace(lib, section, traces[i].second, list);
        CheckFiles(lib, section, destinations[i], list);
    }
    CheckSameTargetAcrossSections(report.sections, lib.m_rules, list);
    return list.Take();
}

} // namespace vtcheck
