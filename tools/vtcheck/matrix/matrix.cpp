/*
 * Crosses the kinds of Windows (rows) with the product states (columns) and fills each cell with
 * the plan of the sections that apply there. BuildMatrix works in a fixed order: sections are
 * read, product states are drawn from them, the checks are given the rows and columns, cells are
 * planned, spare rows are dropped, and findings are drawn last from the finished cells. PlanCell
 * does the planning, and cells with equal keys share one result. The smaller functions put states
 * and outcomes into words and sum the matrix up as an exit code.
 */
#include "tools/vtcheck/matrix/matrix.h"

#include <map>
#include <tuple>
#include <utility>

#include "common/control_settings.h"
#include "engine/control/hash_list.h"
#include "engine/decide/shared_checks.h"
#include "engine/decide/source_hashes.h"
#include "tools/vtcheck/matrix/matrix_cells.h"
#include "tools/vtcheck/matrix/matrix_findings.h"
#include "tools/vtcheck/matrix/matrix_machines.h"
#include "tools/vtcheck/matrix/matrix_sections.h"
#include "tools/vtcheck/matrix/matrix_states.h"

namespace vtcheck {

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

// A failing cell outranks findings: a matrix with both gives 2, not 1.
int CMatrix::ExitCode() const
{
    if (AnyFails())
        return 2;
    return findings.empty() ? 0 : 1;
}

std::string StateLabel(const CProductState& state)
{
    // Generation 0 ends here, so its other fields are never looked at. Generation 3 with version
    // 4010, no model and port USB gives "generation 3, version 4010, device on port USB"; with a
    // model named, the port follows it as " on port USB".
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

namespace {

// Cells whose plans are made of the same inputs have the same plans: one kind
// of Windows, a product or none (its folder), and the same sections applying.
struct CCellKey {
    size_t row = 0;
    bool product = false;
    std::vector<size_t> applying;
    // The map of plans finds equal cells by this order. An input that changes a plan must be
    // compared here, or cells that differ in it would share one plan.
    bool operator<(const CCellKey& other) const
    {
        return std::tie(row, product, applying) <
               std::tie(other.row, other.product, other.applying);
    }
};

} // namespace

CMatrix BuildMatrix(const vt::CRunContext& context)
{
    CMatrix matrix;
    matrix.controlFile = context.controlFile;
    matrix.title =
        vt::ReadControlSettings(context.control, context.controlFile.c_str(), context.rules).title;
    matrix.reboot = context.reboot;
    // One index stands for the same section in entries, in matrix.sections and in the checks, so
    // the three must keep the same order.
    std::vector<vt::CEntrySection> entries;
    context.control.VisitEntrySections([&](const std::string& name) {
        entries.push_back(vt::ReadEntrySection(context.control, name, context.rules));
    });
    for (const vt::CEntrySection& entry : entries)
        matrix.sections.push_back(DescribeSection(entry));
    matrix.states = ProductStates(entries, context, matrix.statesLeftOut);
    matrix.machines = MachineKinds(true);
    const size_t sectionCount = matrix.sections.size();
    const size_t stateCount = matrix.states.size();

    vt::CSharedChecks checks(entries);
    // The checks know a system and a product by number, in the order added. Rows and columns are
    // added in table order so that Applies(r, c, s) below can take the cell's own indices.
    for (const CMachineKind& kind : matrix.machines) {
        vt::CRunContext system = context;
        system.winVer = kind.winVer;
        system.ntPlatform = kind.ntPlatform;
        checks.AddSystem(system);
    }
    for (const CProductState& state : matrix.states)
        checks.AddProduct(context, DescribeProduct(state),
                          std::to_string(state.generation) + " " + state.version);

    const vt::CHashList hashes = vt::ReadHashList(context.control, context.rules);
    vt::CSourceHashes read(context.rules);
    std::map<CCellKey, CMatrixCell> planned;
    matrix.cells.resize(matrix.machines.size() * stateCount);
    bool wow64Apart = false;
    for (size_t r = 0; r < matrix.machines.size(); ++r) {
        for (size_t c = 0; c < stateCount; ++c) {
            CCellKey key{r, matrix.states[c].generation != 0, {}};
            for (size_t s = 0; s < sectionCount; ++s) {
                // A section with a value cut by its buffer is planned whatever its checks say, so
                // that its failure shows in each cell.
                if (!matrix.sections[s].unreadable.empty() || checks.Applies(r, c, s))
                    key.applying.push_back(s);
            }
            // With four installed products in a row, where sections 0 and 2 apply to three and
            // section 0 alone to the fourth, two plans are made.
            auto known = planned.find(key);
            if (known == planned.end()) {
                ++matrix.cellsPlanned;
                const CCellMachine machine{matrix.machines[r], matrix.states[c], c};
                known = planned
                            .emplace(key, PlanCell(machine, key.applying, entries, checks,
                                                   context, hashes, read))
                            .first;
            }
            CMatrixCell& cell = matrix.Cell(r, c);
            // Each cell gets a copy of the shared plan, because the gap mark set later belongs to
            // one cell and not to its twins.
            cell = known->second;
            for (const CCellSection& section : cell.sections) {
                wow64Apart = wow64Apart || !section.landsIn.empty();
                matrix.sections[section.section].destinationOnMachine =
                    matrix.sections[section.section].destinationOnMachine || section.registryRead;
            }
        }
    }
    // 64-bit Windows is a row of its own only where a file lands elsewhere there.
    if (!wow64Apart) {
        // The shorter list must be the longer one without its last rows: resize cuts cells from
        // the end and leaves the rest under their row numbers. The findings come after this, so
        // they hold no row that was dropped.
        matrix.machines = MachineKinds(false);
        matrix.cells.resize(matrix.machines.size() * stateCount);
    }
    matrix.findings = FindFindings(matrix, context.control, context.rules);
    return matrix;
}

} // namespace vtcheck
