#include "tools/vtcheck/matrix/matrix.h"

#include <map>
#include <utility>

#include "engine/decide/device_check.h"
#include "engine/decide/os_check.h"
#include "engine/decide/run_decision.h"
#include "engine/decide/section_plan.h"
#include "engine/decide/version_check.h"
#include "tools/vtcheck/matrix/matrix_findings.h"
#include "tools/vtcheck/matrix/matrix_machines.h"
#include "tools/vtcheck/matrix/matrix_sections.h"
#include "tools/vtcheck/matrix/matrix_states.h"

namespace vtcheck {

namespace {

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