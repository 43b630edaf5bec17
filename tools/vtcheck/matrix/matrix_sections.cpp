#include "tools/vtcheck/matrix/matrix_sections.h"

#include <cstring>

#include "engine/decide/file_plan.h"
#include "engine/decide/section_plan.h"
#include "engine/tell/outcome_text.h"
#include "tools/vtcheck/matrix/matrix_machines.h"

namespace vtcheck {

namespace {

// A macro a destination may use whatever the machine: anything else between
// '%' is another section's destination, found only on the machine.
bool NamesOtherSection(const std::string& location)
{
    size_t at = 0;
    while ((at = location.find('%', at)) != std::string::npos) {
        const size_t end = location.find('%', at + 1);
        if (end == std::string::npos)
            return false;
        const std::string name = location.substr(at + 1, end - at - 1);
        if (name != "WINDIR" && name != "WINSYSDIR" && name != "APPDIR")
            return true;
        at = end + 1;
    }
    return false;
}

std::string TrimmedFolder(std::string folder)
{
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

} // namespace

CMatrixSection DescribeSection(const vt::CEntrySection& entry, const vt::CRunContext& context)
{
    const vt::CCharRules& rules = context.rules;
    CMatrixSection section;
    section.entry = entry;
    section.unreadable = vt::FindCutValue(entry);
    const vt::CDestinationSpec& spec = entry.destination;
    const bool byPath = rules.EqualNoCase(spec.method.c_str(), "path");
    const bool byRegistry = rules.EqualNoCase(spec.method.c_str(), "registry");
    // What GetDestination finds out before it reads anything of the machine.
    if (spec.method.empty())
        section.destinationProblem = "no Method: no destination";
    else if (!spec.locationFound)
        section.destinationProblem =
            "Method " + spec.method + ": no key " + spec.method + " gives the destination";
    else if (!spec.fits)
        section.destinationProblem = "Method or " + spec.method + " is longer than it can be read whole";
    section.destinationOnMachine = byRegistry || (byPath && NamesOtherSection(spec.location));
    // A path's case does not matter, a macro's does (%windir% names a section).
    if (byPath)
        section.destinationKey = spec.location.find('%') == std::string::npos
                                     ? rules.FoldAsciiUpper(TrimmedFolder(spec.location))
                                     : TrimmedFolder(spec.location);
    else if (byRegistry)
        section.destinationKey = "REGISTRY " + rules.FoldAsciiUpper(spec.location);

    for (const std::string& item : entry.file.items) {
        CMatrixFile file;
        file.item = item;
        file.base = vt::ItemBaseName(item, rules);
        file.target = section.destinationKey + "\\" + rules.FoldAsciiUpper(file.base);
        // In the order a file's plan meets them; the others need the machine's files.
        std::string source;
        if (!vt::ItemSourcePath(item, context, source)) {
            file.problem = vt::FileProblem::SourcePathTooLong;
        } else if (vt::HasWildcard(file.base)) {
            file.problem = vt::FileProblem::Wildcard;
        } else {
            const DWORD attributes = GetFileAttributesA(source.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
                file.problem = vt::FileProblem::SourceMissing;
        }
        section.files.push_back(file);
    }
    return section;
}

std::string LandsUnderWow64(const CMatrixSection& section, const vt::CRunContext& context)
{
    const vt::CDestinationSpec& spec = section.entry.destination;
    if (!context.rules.EqualNoCase(spec.method.c_str(), "path") || section.destinationOnMachine ||
        !section.destinationProblem.empty())
        return std::string();
    const vt::CFsRedirection wow64 = DescribedWow64();
    // The described system's own folders stand for the macros, as the run
    // expands them before it asks where a path leads.
    struct {
        const char* macro;
        const std::string& folder;
    } const macros[] = {{"%WINSYSDIR%", wow64.systemDir}, {"%WINDIR%", wow64.windowsDir}};
    std::string path = spec.location;
    for (const auto& macro : macros) {
        if (path.compare(0, std::strlen(macro.macro), macro.macro) == 0) {
            path = macro.folder + path.substr(std::strlen(macro.macro));
            break;
        }
    }
    const std::string real = wow64.RealPath(path, context.rules);
    if (context.rules.EqualNoCase(real.c_str(), path.c_str()))
        return std::string();
    if (context.rules.StartsWithNoCase(real.c_str(), wow64.windowsDir.c_str()))
        return "%WINDIR%" + real.substr(wow64.windowsDir.size());
    return real;
}

std::string FirstProblem(const CMatrixSection& section)
{
    if (!section.destinationProblem.empty())
        return section.destinationProblem;
    for (const CMatrixFile& file : section.files) {
        if (file.problem != vt::FileProblem::None)
            return file.item + ": " + vt::FileProblemText(file.problem);
    }
    return std::string();
}

vt::CSectionPlan KnownPlan(const CMatrixSection& section)
{
    // Copied into every cell the section applies in, so it holds only what its
    // outcome reads: the entry is left out, and of the files the first that
    // cannot be tried.
    vt::CSectionPlan plan;
    plan.section = section.entry.name;
    plan.unreadable = section.unreadable;
    plan.applies = section.unreadable.empty();
    plan.destinationFound = section.destinationProblem.empty();
    for (const CMatrixFile& file : section.files) {
        if (file.problem == vt::FileProblem::None)
            continue;
        vt::CFilePlan filePlan;
        filePlan.item = file.item;
        filePlan.problem = file.problem;
        plan.files.push_back(filePlan);
        break;
    }
    return plan;
}

} // namespace vtcheck
