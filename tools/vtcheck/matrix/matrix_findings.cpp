/*
 * Draws the findings from a matrix whose cells are already planned: warnings that hold on any
 * machine, sections that apply nowhere, rows or versions left out between updated neighbours, and
 * sections that overwrite each other's files. FindFindings runs the searches one after another,
 * and each appends to the same list, so their order is the order of the findings. Two kinds of
 * search also write back to the matrix: dead sections and gap cells are marked there. Rows and
 * columns are kept as indices, so the table must not be resized afterwards.
 */
#include "tools/vtcheck/matrix/matrix_findings.h"

#include <map>
#include <set>
#include <tuple>

#include "engine/decide/os_match.h"
#include "tools/vtcheck/matrix/matrix_states.h"
#include "tools/vtcheck/report/warning_checks.h"

namespace vtcheck {

namespace {

constexpr size_t kNamedInText = 3;  // cells named in a finding's text; the JSON has them all

std::string SectionName(const CMatrix& matrix, size_t s)
{
    return "[" + matrix.sections[s].entry.name + "]";
}

// The first few of names, and how many more.
std::string Some(const std::vector<std::string>& names)
{
    // Five names A to E give "A; B; C; and 2 more"; no names give an empty text.
    std::string text;
    for (size_t i = 0; i < names.size() && i < kNamedInText; ++i)
        text += (i == 0 ? "" : "; ") + names[i];
    if (names.size() > kNamedInText)
        text += "; and " + std::to_string(names.size() - kNamedInText) + " more";
    return text;
}

// A failing cell counts as updated: sections apply there, so the machine was not left out, and its
// failure is told by the cell itself.
bool Updated(const CMatrix& matrix, size_t row, size_t column)
{
    return matrix.Cell(row, column).outcome != CellOutcome::Nothing;
}

bool NamesSomeSystem(const vt::CListValue& os, const vt::CCharRules& rules)
{
    for (const std::string& item : os.items) {
        if (vt::OsItemNamesSystem(item.c_str(), rules))
            return true;
    }
    return false;
}

// The tests go from the plainest cause to the least plain, and the first that holds is told. The
// last text is reached only when the OS list names some system, so the fault lies in how the
// conditions combine.
std::string DeadReason(const vt::CEntrySection& entry, const vt::CCharRules& rules)
{
    if (!entry.availableVer.present)
        return "it has no AvailableVer";
    if (!entry.os.present)
        return "its OS list is empty";
    if (!NamesSomeSystem(entry.os, rules))
        return "no item of its OS list names a system";
    return "none of the kinds of Windows its OS list names has a product its AvailableVer, "
           "Port and MDL or Model accept";
}

// What Vtcheck tells of a section on any machine, the matrix tells of it too.
void FindEveryMachine(const CMatrix& matrix, const vt::CControlReader& control,
                      const vt::CCharRules& rules, std::vector<CMatrixFinding>& findings)
{
    CWarningList list;
    CheckControlKeys(control, list);
    for (const CMatrixSection& section : matrix.sections)
        CheckEveryMachine(section.entry, rules, list);
    // A section only a destination refers to is read wherever that
    // destination is resolved.
    std::set<std::string> referenced;
    // References are gathered from all cells before the unknown keys are checked, since a section
    // may be referred to on one machine and not on another.
    for (const CMatrixCell& cell : matrix.cells) {
        for (const CCellSection& section : cell.sections)
            referenced.insert(section.references.begin(), section.references.end());
    }
    CheckUnknownKeys(control, matrix.sections.size(), referenced, rules, list);
    // The list can hold warnings of other kinds as well; those two kinds become findings and the
    // rest are dropped here.
    for (const CWarning& warning : list.Take()) {
        if (warning.kind == WarningKind::OsItem)
            findings.push_back({FindingKind::OsItem, warning.text, {warning.section}, {}});
        else if (warning.kind == WarningKind::UnknownKey)
            findings.push_back({FindingKind::UnknownKey, warning.text, {warning.section}, {}});
    }
}

void FindDead(CMatrix& matrix, const vt::CCharRules& rules, std::vector<CMatrixFinding>& findings)
{
    // A section counts as applying as soon as one cell lists it, even if it fails there.
    std::vector<bool> applies(matrix.sections.size(), false);
    for (const CMatrixCell& cell : matrix.cells) {
        for (const CCellSection& section : cell.sections)
            applies[section.section] = true;
    }
    for (size_t s = 0; s < matrix.sections.size(); ++s) {
        CMatrixSection& section = matrix.sections[s];
        // A section that could not be read fails on the machines rather than applying on none, so
        // it is not called dead.
        if (applies[s] || !section.unreadable.empty())
            continue;
        section.dead = true;
        findings.push_back({FindingKind::DeadSection,
                            SectionName(matrix, s) + " applies on no machine: " +
                                DeadReason(section.entry, rules),
                            {section.entry.name},
                            {}});
    }
}

// Rows by their place among the kinds of Windows: the 64-bit systems share the
// place of the 32-bit ones they are beside.
std::vector<std::vector<size_t>> RowsByPlace(const CMatrix& matrix)
{
    // Three rows of which only the third is a 64-bit one give the places {0} and {1, 2}. A 64-bit
    // row at the very start has nothing to join and opens a place of its own.
    std::vector<std::vector<size_t>> places;
    for (size_t r = 0; r < matrix.machines.size(); ++r) {
        if (matrix.machines[r].wow64 && !places.empty())
            places.back().push_back(r);
        else
            places.push_back({r});
    }
    return places;
}

void FindOsGaps(CMatrix& matrix, std::vector<CMatrixFinding>& findings)
{
    const std::vector<std::vector<size_t>> places = RowsByPlace(matrix);
    // One updated row is enough for a place to count as updated, so a neighbour's 32-bit and
    // 64-bit rows need not agree.
    auto updatedAt = [&](size_t place, size_t column) {
        for (size_t r : places[place]) {
            if (Updated(matrix, r, column))
                return true;
        }
        return false;
    };
    // The first place has no neighbour before it and can't be a gap.
    for (size_t place = 1; place < places.size(); ++place) {
        // The systems after XP are named by ALL alone: a list of names that
        // reaches 2000 and XP forgets them, the commonest way a machine is
        // left out. A section for XP alone is taken to mean XP alone.
        const bool last = place + 1 == places.size();
        // Rows of one place are judged one by one: a 64-bit row can be left out while the 32-bit
        // row beside it is updated.
        for (size_t r : places[place]) {
            CMatrixFinding finding{FindingKind::Gap, "", {}, {}};
            std::vector<std::string> states;
            for (size_t c = 0; c < matrix.states.size(); ++c) {
                // With seven places, place 3 is held against 2 and 4, but place 6, the last,
                // against 5 and 4. The test for 2 keeps the unsigned subtraction from wrapping
                // when there are only two places.
                const bool after = last ? place >= 2 && updatedAt(place - 2, c)
                                        : updatedAt(place + 1, c);
                if (Updated(matrix, r, c) || !updatedAt(place - 1, c) || !after)
                    continue;
                matrix.Cell(r, c).gap = true;
                finding.cells.emplace_back(r, c);
                states.push_back(StateLabel(matrix.states[c]));
            }
            if (finding.cells.empty())
                continue;
            const std::string& label = matrix.machines[r].label;
            const std::string before = matrix.machines[places[place - 1].front()].label;
            finding.text = label + " is left out: nothing to update with " +
                           std::to_string(states.size()) + " product state(s) (" + Some(states) +
                           ") where ";
            // Going two places back is in range here: a last place gets cells in its finding only
            // if it passed the test for 2 above.
            if (last)
                finding.text += matrix.machines[places[place - 2].front()].label + " and " +
                                before + " are updated; an OS list without ALL never names " +
                                label;
            else
                finding.text += before + " and " +
                                matrix.machines[places[place + 1].front()].label + " are updated";
            findings.push_back(finding);
        }
    }
}

void FindVersionGaps(CMatrix& matrix, std::vector<CMatrixFinding>& findings)
{
    // The columns of one generation and one device, by their versions: the
    // versions at the edges of an item sit between those a step apart.
    std::map<std::tuple<int, int, std::string, std::string>, std::map<std::string, size_t>> lines;
    for (size_t c = 0; c < matrix.states.size(); ++c) {
        const CProductState& state = matrix.states[c];
        // The state without a product has no version to step from, so it takes no part. Should one
        // version come twice in a line, emplace keeps the first column.
        if (state.generation != 0)
            lines[std::make_tuple(state.generation, static_cast<int>(state.modelStyle),
                                  state.model, state.port)]
                .emplace(state.version, c);
    }
    // Rows with the same gap are gathered under its column, so a version left out on four machines
    // is one finding with four cells.
    std::map<size_t, CMatrixFinding> byColumn;
    for (const auto& line : lines) {
        const std::map<std::string, size_t>& columns = line.second;
        for (const auto& middle : columns) {
            const std::string& vb = middle.first;
            std::string va, vc;
            // Both neighbours must be columns of the same line. If 4009, 4010 and 4011 are a step
            // apart and 4011 is no column, 4010 is not judged.
            if (!StepVersion(vb, -1, va) || !StepVersion(vb, +1, vc) || columns.count(va) == 0 ||
                columns.count(vc) == 0)
                continue;
            const size_t a = columns.at(va), b = middle.second, c = columns.at(vc);
            for (size_t r = 0; r < matrix.machines.size(); ++r) {
                // All three versions are compared on the same row, so an update on another kind of
                // Windows doesn't make a gap here.
                if (Updated(matrix, r, b) || !Updated(matrix, r, a) || !Updated(matrix, r, c))
                    continue;
                matrix.Cell(r, b).gap = true;
                CMatrixFinding& finding = byColumn[b];
                finding.kind = FindingKind::Gap;
                finding.cells.emplace_back(r, b);
                // The text depends on the column alone, so setting it again for each row changes
                // nothing; the rows are added once all are known.
                finding.text = StateLabel(matrix.states[b]) + " is left out where versions " +
                               va + " and " + vc + " are updated";
            }
        }
    }
    for (auto& column : byColumn) {
        std::vector<std::string> rows;
        for (const auto& cell : column.second.cells)
            rows.push_back(matrix.machines[cell.first].label);
        column.second.text += ", on " + Some(rows);
        findings.push_back(column.second);
    }
}

// One conflict as it is gathered over the whole table, so that the same clash on many machines is
// told once.
struct CConflict {
    std::vector<std::pair<size_t, size_t>> cells;
    std::map<size_t, std::string> earlier;  // each section the last one overwrites, its item
    std::string last;  // the last section's item: its file is the one left
    std::string base;  // the name every one keeps in the destination
};

void FindConflicts(const CMatrix& matrix, const vt::CCharRules& rules,
                   std::vector<CMatrixFinding>& findings)
{
    // By the section carried out last there and the name its file keeps: one
    // section has one destination on a machine.
    std::map<std::pair<size_t, std::string>, CConflict> conflicts;
    for (size_t r = 0; r < matrix.machines.size(); ++r) {
        for (size_t c = 0; c < matrix.states.size(); ++c) {
            // If sections 0 and 1 are both overwritten by section 2, the cell holds two overwrites
            // under one key. This set lets the cell be listed once, which keeps the machine count
            // in the text right.
            std::set<std::pair<size_t, std::string>> counted;
            for (const CCellOverwrite& overwrite : matrix.Cell(r, c).overwrites) {
                // Folding the name makes Driver.dll and DRIVER.DLL one conflict; the text still
                // shows a spelling as it was written.
                const auto key = std::make_pair(overwrite.last, rules.FoldAsciiUpper(overwrite.base));
                CConflict& conflict = conflicts[key];
                if (counted.insert(key).second)
                    conflict.cells.emplace_back(r, c);
                conflict.last = overwrite.lastItem;
                conflict.base = overwrite.base;
                // The first item seen for an earlier section stays, while the last section's item
                // and name are taken from the latest overwrite seen.
                conflict.earlier.emplace(overwrite.section, overwrite.item);
            }
        }
    }
    for (const auto& entry : conflicts) {
        const size_t last = entry.first.first;
        const CConflict& conflict = entry.second;
        const vt::CDestinationSpec& spec = matrix.sections[last].entry.destination;
        std::vector<std::string> cells;
        // Every cell is named, though the text shows a few, because the size of this list is the
        // number of machines told.
        for (const auto& cell : conflict.cells)
            cells.push_back(CellName(matrix, cell.first, cell.second));
        CMatrixFinding finding{FindingKind::Conflict, "", {}, conflict.cells};
        std::string names, items;
        // The map goes by section index, so the earlier sections are named in the order of the
        // matrix, and the one whose file stays is added last. Sections A and B overwritten by C
        // read "[A], [B], [C] replace ...".
        for (const auto& earlier : conflict.earlier) {
            finding.sections.push_back(matrix.sections[earlier.first].entry.name);
            names += SectionName(matrix, earlier.first) + ", ";
            items += earlier.second + ", ";
        }
        finding.sections.push_back(matrix.sections[last].entry.name);
        finding.text = names + SectionName(matrix, last) + " replace " + conflict.base + " in " +
                       spec.method + " " + spec.location + " with different files (" + items +
                       conflict.last + ") on " + std::to_string(cells.size()) + " machine(s) (" +
                       Some(cells) + "): " + SectionName(matrix, last) +
                       " is carried out last, so its file is the one left in place";
        findings.push_back(finding);
    }
}

} // namespace

const char* FindingKindName(FindingKind kind)
{
    switch (kind) {
    case FindingKind::DeadSection: return "dead-section";
    case FindingKind::Gap: return "gap";
    case FindingKind::Conflict: return "conflict";
    case FindingKind::OsItem: return "os-item";
    case FindingKind::UnknownKey: return "unknown-key";
    }
    return "";
}

// Needs the final rows and cells. A finding of any kind added here turns an exit code of 0 into 1.
std::vector<CMatrixFinding> FindFindings(CMatrix& matrix, const vt::CControlReader& control,
                                         const vt::CCharRules& rules)
{
    std::vector<CMatrixFinding> findings;
    FindEveryMachine(matrix, control, rules, findings);
    FindDead(matrix, rules, findings);
    FindOsGaps(matrix, findings);
    FindVersionGaps(matrix, findings);
    FindConflicts(matrix, rules, findings);
    return findings;
}

} // namespace vtcheck
