// Every machine at once: for each kind of Windows the checks tell apart and
// each installed-product state the control file's own checks tell apart, which
// entry sections apply and what the update comes to there. Each machine is
// described in memory and put through the run's own checks and decision:
// nothing of this machine is read, nothing is written.
#pragma once

#include <string>
#include <vector>

#include "engine/control/entry_section.h"
#include "engine/decide/plan.h"
#include "engine/run_context.h"

namespace vtcheck {

// A row: a kind of Windows as the version code and the platform give it.
struct CMachineKind {
    std::string id;     // stable, for scripts: "95", "98", "me", "nt4", "2k", "xp", "later", "later64"
    std::string label;  // short, for the table
    std::string about;  // what it stands for, for the legend
    int winVer = 0;
    bool ntPlatform = false;
    bool wow64 = false;  // a 32-bit run on 64-bit Windows: the system folder maps
};

// How a described product's device is registered. Model names the model the
// way the list it comes from compares it.
enum class ModelStyle { None, Mdl, Model };

// A column: the installed product, as the version and device checks see it.
struct CProductState {
    std::string id;      // stable, for scripts: "none", "g3-4010", "g3-4010-mdl-vt420-usb"
    int generation = 0;  // 0: no product installed
    std::string version; // the installed version text the AvailableVer items are matched with
    ModelStyle modelStyle = ModelStyle::None;
    std::string model;
    std::string port;    // empty: no port named
    bool HasDevice() const { return modelStyle != ModelStyle::None || !port.empty(); }
};

// An entry section, read once. What it comes to on each machine is that
// machine's plan.
struct CMatrixSection {
    vt::CEntrySection entry;
    std::string unreadable;   // a value cut by its buffer: it fails on every machine
    // Its destination is read from the registry, its own or another section's:
    // what it names is known only on the machine.
    bool destinationOnMachine = false;
    bool dead = false;  // applies on no machine of the matrix
};

enum class CellOutcome {
    Nothing,    // no section applies: "There is no need to update this system."
    Now,        // files replaced now
    AtRestart,  // files replaced at the restart the update asks for
    Fail,       // a section that applies fails: the run reports an error
};

const char* CellOutcomeName(CellOutcome outcome);  // "nothing", "now", "restart", "fail"

struct CCellSection {
    size_t section = 0;  // index into CMatrix::sections
    vt::SectionOutcome outcome = vt::SectionOutcome::Applied;
    std::string why;     // the reason it fails, when it does
    std::string landsIn; // where its files land when that is not the folder named
    bool registryRead = false;  // its destination was read from the (described) registry
    // The sections its destination refers to (%N%), folded.
    std::vector<std::string> references;
};

// A target that two sections of one machine write with different files: the
// last one's file is the one left.
struct CCellOverwrite {
    size_t section = 0;  // an earlier one that writes it
    std::string item;
    size_t last = 0;     // the last one that writes it
    std::string lastItem;
    std::string base;    // the name every one keeps in the destination
};

struct CMatrixCell {
    CellOutcome outcome = CellOutcome::Nothing;
    int result = vt::kNothingApplied;  // what SetUpdateFiles would return
    std::vector<CCellSection> sections; // those that apply (or fail unread), in order
    bool gap = false;                   // nothing to update here, between updated machines
    std::vector<CCellOverwrite> overwrites;
};

// OsItem: a value of a section that holds on every machine, told by Vtcheck
// as the warning of the same name.
enum class FindingKind { DeadSection, Gap, Conflict, OsItem, UnknownKey };

// "dead-section", "gap", "conflict", "os-item", "unknown-key"
const char* FindingKindName(FindingKind kind);

struct CMatrixFinding {
    FindingKind kind;
    std::string text;
    std::vector<std::string> sections;  // names of the sections it is about
    // The cells it is about, as (row, column) pairs.
    std::vector<std::pair<size_t, size_t>> cells;
};

struct CMatrix {
    std::string controlFile;
    std::string title;  // [Control] Title: empty when the update has none
    int reboot = 1;
    std::vector<CMachineKind> machines;  // rows
    std::vector<CProductState> states;   // columns
    size_t statesLeftOut = 0;            // versions past what one table can show
    std::vector<CMatrixSection> sections;
    std::vector<CMatrixCell> cells;      // row by row
    std::vector<CMatrixFinding> findings;
    // How many cells were planned: cells of the same inputs share one plan.
    // Not printed; the bench counts what a matrix costs by it.
    size_t cellsPlanned = 0;

    const CMatrixCell& Cell(size_t row, size_t column) const
    {
        return cells[row * states.size() + column];
    }
    CMatrixCell& Cell(size_t row, size_t column) { return cells[row * states.size() + column]; }
    bool AnyFails() const;
    // 0 clean, 1 findings, 2 a machine on which the update fails.
    int ExitCode() const;
};

// The matrix of the control file the context was made for: each cell the run's
// own plan on a machine described in memory (described_machine.h). Reads the
// control file and the update folder only.
CMatrix BuildMatrix(const vt::CRunContext& context);

// "95 · generation 3, 4010" and the like: a cell in words.
std::string CellName(const CMatrix& matrix, size_t row, size_t column);
std::string StateLabel(const CProductState& state);

} // namespace vtcheck
