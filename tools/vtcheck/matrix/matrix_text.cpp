/*
 * Turns a finished matrix into the plain text that Vtcheck prints. RenderMatrixText puts the parts
 * in order: a head, the findings, one table for each generation that has states, the failures and
 * landing folders, and the legend. RenderBlock cuts a generation's columns into chunks that fit
 * the line width, and asks CellText twice for each cell: once to measure the column and once to
 * print it. Everything is appended to one string, and the matrix itself is only read.
 */
#include <algorithm>
#include <map>

#include "tools/vtcheck/matrix/matrix_output.h"
#include "tools/vtcheck/matrix/described_machine.h"

namespace vtcheck {

namespace {

// The widest a column gets: headings are cut to it and CellText shortens its list of sections to
// it.
constexpr size_t kMaxColumnWidth = 14;
constexpr size_t kMinColumnWidth = 4;

std::string Padded(const std::string& text, size_t width)
{
    // The size test must come first: the subtraction is unsigned, so a text longer than width
    // would ask for a huge string. Longer text comes back whole, which is why RenderBlock cuts its
    // headings before padding them.
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string Trimmed(std::string line)
{
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

std::string GenerationTitle(int generation)
{
    switch (generation) {
    case 0: return "No product installed";
    case 1: return "Generation 1 (its Version value, compared as written)";
    case 2: return "Generation 2 (its Version value, compared as written)";
    default: return "Generation 3 (the About file's leading digits; AvailableVer dots ignored)";
    }
}

// One generation's table. columns holds indexes into matrix.states, and widths runs parallel to
// it: widths[i] belongs to columns[i], not to state i. Each chunk repeats the headings and the
// machine labels, so it can be read alone.
void RenderBlock(const CMatrix& matrix, const std::vector<size_t>& columns, size_t labelWidth,
                 size_t width, std::string& out)
{
    std::vector<size_t> widths;
    for (size_t c : columns) {
        // The raw version is measured, though an empty one prints as two quotes and no product as
        // a dash; both fit in the minimum of 4.
        size_t w = std::max(matrix.states[c].version.size(), DeviceText(matrix.states[c]).size());
        w = std::max(kMinColumnWidth, std::min(kMaxColumnWidth, w));
        // Measured under the cap, so a cell with many sections cannot push the column past 14.
        for (size_t r = 0; r < matrix.machines.size(); ++r)
            w = std::max(w, CellText(matrix, matrix.Cell(r, c), kMaxColumnWidth).size());
        widths.push_back(w);
    }
    // Columns in chunks that fit the width.
    size_t first = 0;
    while (first < columns.size()) {
        // A column costs its width and one blank before it. With a label of 20 and a line of 80,
        // columns 4 wide cost 5 each, so 12 of them fit.
        size_t used = labelWidth;
        size_t last = first;
        // The first column of a chunk is taken even when it is too wide for the line; otherwise
        // last would stay at first and the outer loop would never end.
        while (last < columns.size() && (last == first || used + widths[last] + 1 <= width)) {
            used += widths[last] + 1;
            ++last;
        }
        std::string versions = std::string(labelWidth, ' ');
        std::string devices = versions;
        bool anyDevice = false;
        for (size_t i = first; i < last; ++i) {
            const CProductState& state = matrix.states[columns[i]];
            // A dash means no product; a pair of quotes means a product whose version is empty.
            const std::string version =
                state.generation == 0 ? "-" : (state.version.empty() ? "\"\"" : state.version);
            versions += " " + Padded(version.substr(0, widths[i]), widths[i]);
            devices += " " + Padded(DeviceText(state).substr(0, widths[i]), widths[i]);
            anyDevice = anyDevice || state.HasDevice();
        }
        out += Trimmed(versions) + "\n";
        // The device line is left out when no state of this chunk names a device, though another
        // chunk of the same generation may have one.
        if (anyDevice)
            out += Trimmed(devices) + "\n";
        for (size_t r = 0; r < matrix.machines.size(); ++r) {
            std::string line = Padded(matrix.machines[r].label, labelWidth);
            for (size_t i = first; i < last; ++i)
                line += " " + Padded(CellText(matrix, matrix.Cell(r, columns[i]), widths[i]),
                                     widths[i]);
            out += Trimmed(line) + "\n";
        }
        out += "\n";
        first = last;
    }
}

void RenderFailures(const CMatrix& matrix, std::string& out)
{
    // Each section's reason once, with how many machines it fails on.
    std::map<std::pair<size_t, std::string>, size_t> failures;
    // One folder for each section: where cells differ, the last one visited stays.
    std::map<size_t, std::string> lands;
    for (size_t r = 0; r < matrix.machines.size(); ++r) {
        for (size_t c = 0; c < matrix.states.size(); ++c) {
            for (const CCellSection& section : matrix.Cell(r, c).sections) {
                if (section.outcome == vt::SectionOutcome::Failed)
                    ++failures[{section.section, section.why}];
                if (!section.landsIn.empty())
                    lands[section.section] = section.landsIn;
            }
        }
    }
    // The map's key puts the lines in section order, then by reason, whatever order the cells were
    // visited in.
    for (const auto& failure : failures)
        out += "[" + matrix.sections[failure.first.first].entry.name + "] fails on " +
               std::to_string(failure.second) + " machine(s): " + failure.first.second + "\n";
    size_t onMachine = 0;
    for (size_t s = 0; s < matrix.sections.size(); ++s) {
        if (!matrix.sections[s].destinationOnMachine || matrix.sections[s].dead)
            continue;
        out += "[" + matrix.sections[s].entry.name +
               "]: its destination is read on the machine (Vtcheck there tells)\n";
        ++onMachine;
    }
    for (const auto& land : lands)
        out += "[" + matrix.sections[land.first].entry.name +
               "] on 64-bit Windows: its files land in " + land.second + "\n";
    // The closing blank line is written only if one of the three lists printed something.
    if (!failures.empty() || !lands.empty() || onMachine != 0)
        out += "\n";
}

} // namespace

// The gap mark counts only where nothing applies; with another outcome it is not looked at.
char CellLetter(const CMatrixCell& cell)
{
    switch (cell.outcome) {
    case CellOutcome::Nothing: return cell.gap ? 'G' : '.';
    case CellOutcome::Now: return 'N';
    case CellOutcome::AtRestart: return 'R';
    case CellOutcome::Fail: return 'F';
    }
    return '?';
}

// The letter, then the names of the sections that apply, shortened to width at a whole name. For
// sections 1 to 4 at width 8, "R 1,2,3,4" has 9 characters: it is cut to "R 1,2,3", drops back to
// "R 1,2," and ends as "R 1,2+".
std::string CellText(const CMatrix& matrix, const CMatrixCell& cell, size_t width)
{
    std::string text(1, CellLetter(cell));
    std::string names;
    for (const CCellSection& section : cell.sections)
        names += (names.empty() ? "" : ",") + matrix.sections[section.section].entry.name;
    if (names.empty())
        return text;
    text += " " + names;
    if (text.size() > width && width > 1) {
        text.resize(width - 1);
        // A name cut in half could read as another section, so the text drops back to the last
        // comma. It stops at two characters to keep the letter and its blank: when not even the
        // first name fits, the cell reads "R +".
        while (text.size() > 2 && text.back() != ',')
            text.pop_back();
        if (text.back() == ',')
            text.pop_back();
        text += "+";
    }
    return text;
}

// Model and port are independent: model A on port B gives "MDL A@B", a port alone "@B", and a
// state without either gives an empty text.
std::string DeviceText(const CProductState& state)
{
    std::string text;
    if (state.modelStyle == ModelStyle::Mdl)
        text = "MDL " + state.model;
    if (state.modelStyle == ModelStyle::Model)
        text = "Model " + state.model;
    if (!state.port.empty())
        text += "@" + state.port;
    return text;
}

std::string RenderMatrixText(const CMatrix& matrix, size_t width)
{
    std::string out = "Vtcheck --matrix: " + matrix.controlFile + "\n";
    if (!matrix.title.empty())
        out += "Title: " + matrix.title + "\n";
    out += std::to_string(matrix.sections.size()) + " entry section(s), " +
           std::to_string(matrix.machines.size()) + " kinds of Windows, " +
           std::to_string(matrix.states.size()) + " product states.\nReboot=" +
           std::to_string(matrix.reboot) +
           (matrix.reboot != 0 ? ": what applies is replaced at the restart.\n"
                               : ": what applies is replaced now.\n");
    out += kDescribedMachineNote;
    if (matrix.statesLeftOut != 0)
        out += "The sections name more versions than one table shows: " +
               std::to_string(matrix.statesLeftOut) + " product states are left out.\n";
    out += "\n";
    if (matrix.findings.empty())
        out += "No findings: every section applies somewhere, no machine is left out between\n"
               "updated ones, and no two sections fill one target from different files.\n";
    for (const CMatrixFinding& finding : matrix.findings)
        out += std::string("warning [") + FindingKindName(finding.kind) + "] " + finding.text + "\n";
    out += "\n";

    // One label width for all generations and the legend, so that their columns line up.
    size_t labelWidth = 0;
    for (const CMachineKind& kind : matrix.machines)
        labelWidth = std::max(labelWidth, kind.label.size());
    // Generations are printed in number order whatever the order of the states; within one, the
    // states keep the order they have in the matrix.
    for (int generation = 0; generation <= 3; ++generation) {
        std::vector<size_t> columns;
        for (size_t c = 0; c < matrix.states.size(); ++c) {
            if (matrix.states[c].generation == generation)
                columns.push_back(c);
        }
        if (columns.empty())
            continue;
        out += GenerationTitle(generation) + "\n";
        RenderBlock(matrix, columns, labelWidth, width, out);
    }
    RenderFailures(matrix, out);
    out += "Legend: R replaced at the restart, N replaced now, . nothing to update\n"
           "(\"There is no need to update this system.\"), F the update fails, G nothing to\n"
           "update between machines that are updated (a gap). The numbers are the entry\n"
           "sections that apply, '+' more of them. Devices: the MDL or Model and the port\n"
           "(@) a section names. On Windows 95, 98 and Me a file whose target is not there\n"
           "yet is put in at once.\n";
    for (const CMachineKind& kind : matrix.machines)
        out += "  " + Padded(kind.label, labelWidth) + "  " + kind.about + "\n";
    return out;
}

} // namespace vtcheck
