#include "tools/vtcheck/matrix/matrix.h"

#include <cstring>
#include <map>
#include <utility>

#include "engine/decide/device_check.h"
#include "engine/decide/file_plan.h"
#include "engine/decide/os_check.h"
#include "engine/decide/run_decision.h"
#include "engine/decide/section_plan.h"
#include "engine/decide/version_check.h"
#include "engine/tell/outcome_text.h"
#include "tools/vtcheck/matrix/matrix_findings.h"
#include "tools/vtcheck/matrix/matrix_machines.h"
#include "tools/vtcheck/matrix/matrix_states.h"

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

// Where the section's files land on 64-bit Windows when that is not the folder
// its destination names; empty when it is, or when only the machine can tell.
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

// What the run's own plan of the section holds, as far as it is known here.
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

CellOutcome OutcomeOf(const vt::CRunDecision& decision)
{
    if (decision.result == vt::kNothingApplied)
        return CellOutcome::Nothing;
    if (decision.result != vt::kAllApplied)
        return CellOutcome::Fail;
    return decision.restartFlag != 0 ? CellOutcome::AtRestart : CellOutcome::Now;
}

} // namespace

const char* CellOutcomeName(CellOutcome outcome)
{
    switch (outcome) {
    case CellOutcome::Nothing: return "nothing";
    case CellOutcome::Now: return "now";
    case CellOutcome::AtRestart: return "restart";
    case CellOutcome::Fail: return "fail";
    }
    return "";
}

bool CMatrix::AnyFails() const
{
    for (const CMatrixCell& cell : cells) {
        if (cell.outcome == CellOutcome::Fail)
            return true;
    }
    return false;
}

int CMatrix::ExitCode() const
{
    if (AnyFails())
        return 2;
    return findings.empty() ? 0 : 1;
}

std::string StateLabel(const CProductState& state)
{
    if (state.generation == 0)
        return "no product";
    std::string label = "generation " + std::to_string(state.generation) + ", version " +
                        (state.version.empty() ? std::string("(no digits)") : state.version);
    if (state.modelStyle == ModelStyle::Mdl)
        label += ", device MDL " + state.model;
    if (state.modelStyle == ModelStyle::Model)
        label += ", device model " + state.model;
    if (!state.port.empty())
        label += (state.modelStyle == ModelStyle::None ? ", device on port " : " on port ") +
                 state.port;
    return label;
}

std::string CellName(const CMatrix& matrix, size_t row, size_t column)
{
    return matrix.machines[row].label + " / " + StateLabel(matrix.states[column]);
}

CMatrix BuildMatrix(const vt::CRunContext& context)
{
    CMatrix matrix;
    matrix.controlFile = context.controlFile;
    matrix.reboot = context.reboot;
    std::vector<vt::CEntrySection> entries;
    context.control.VisitEntrySections([&](const std::string& name) {
        entries.push_back(vt::ReadEntrySection(context.control, name, context.rules));
    });
    for (const vt::CEntrySection& entry : entries)
        matrix.sections.push_back(DescribeSection(entry, context));
    matrix.states = ProductStates(entries, context, matrix.statesLeftOut);
    const size_t sectionCount = matrix.sections.size();
    const size_t stateCount = matrix.states.size();

    // The run's checks are OS, then AvailableVer, then the device with the
    // generation the version check found (CheckEntrySection). The OS check
    // reads only the Windows version, the other two only the product, so each
    // is made once per row or per column and the cell takes both.
    vt::CRunContext machine = context;
    std::vector<std::vector<char>> byProduct(stateCount, std::vector<char>(sectionCount, 0));
    // The columns of one version differ only in the device: its verdicts are
    // made once. A version that passes was found in the product's generation.
    std::map<std::pair<int, std::string>, std::vector<char>> byVersion;
    for (size_t c = 0; c < stateCount; ++c) {
        const CProductState& state = matrix.states[c];
        const vt::CMachineFacts facts = DescribeProduct(state);
        std::vector<char>& versions = byVersion[{state.generation, state.version}];
        if (versions.empty()) {
            for (const CMatrixSection& section : matrix.sections)
                versions.push_back(vt::CheckAvailableVersion(section.entry, machine, facts).passes);
        }
        for (size_t s = 0; s < sectionCount; ++s)
            byProduct[c][s] =
                versions[s] &&
                vt::CheckDevice(matrix.sections[s].entry, machine, facts, state.generation).passes;
    }
    const std::vector<CMachineKind> all = MachineKinds(false);
    std::vector<std::string> lands(sectionCount);
    bool wow64Apart = false;
    machine.winVer = all.back().winVer;
    machine.ntPlatform = all.back().ntPlatform;
    for (size_t s = 0; s < sectionCount; ++s) {
        lands[s] = LandsUnderWow64(matrix.sections[s], context);
        wow64Apart = wow64Apart ||
                     (!lands[s].empty() && vt::CheckOs(matrix.sections[s].entry, machine).passes);
    }
    matrix.machines = MachineKinds(wow64Apart);

    std::vector<vt::CSectionPlan> known;
    known.reserve(sectionCount);
    for (const CMatrixSection& section : matrix.sections)
        known.push_back(KnownPlan(section));
    std::vector<std::string> problems;
    for (const CMatrixSection& section : matrix.sections)
        problems.push_back(section.unreadable.empty() ? FirstProblem(section) : section.unreadable);

    matrix.cells.resize(matrix.machines.size() * stateCount);
    for (size_t r = 0; r < matrix.machines.size(); ++r) {
        const CMachineKind& kind = matrix.machines[r];
        machine.winVer = kind.winVer;
        machine.ntPlatform = kind.ntPlatform;
        std::vector<char> byOs(sectionCount);
        for (size_t s = 0; s < sectionCount; ++s)
            byOs[s] = vt::CheckOs(matrix.sections[s].entry, machine).passes;
        for (size_t c = 0; c < stateCount; ++c) {
            CMatrixCell& cell = matrix.Cell(r, c);
            std::vector<vt::CSectionPlan> plans;
            for (size_t s = 0; s < sectionCount; ++s) {
                // A value cut by its buffer fails the section before any check.
                const bool unread = !matrix.sections[s].unreadable.empty();
                if (!unread && !(byOs[s] && byProduct[c][s]))
                    continue;
                plans.push_back(known[s]);
                CCellSection entry;
                entry.section = s;
                entry.outcome = known[s].Outcome();
                if (entry.outcome == vt::SectionOutcome::Failed)
                    entry.why = problems[s];
                if (kind.wow64)
                    entry.landsIn = lands[s];
                cell.sections.push_back(entry);
            }
            // Sources are checked against [Hashes] on the update's files alone:
            // the run's verdict on them holds on every machine, and Vtcheck
            // itself reports it; so is the room on the machine's volumes.
            const vt::CRunDecision decision =
                vt::DecideRun(vt::CSectionPlans(std::move(plans)), true, {}, context.reboot);
            cell.result = decision.result;
            cell.outcome = OutcomeOf(decision);
        }
    }
    matrix.findings = FindFindings(matrix);
    return matrix;
}

} // namespace vtcheck
