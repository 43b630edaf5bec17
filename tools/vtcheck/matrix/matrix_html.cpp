/*
 * Renders a finished matrix as one self-contained page: findings, coloured table, notes on the
 * machines, then the sections in words. RenderMatrixHtml builds it in one string, which
 * RenderTable and RenderSections extend through a reference. Text from the matrix goes through
 * Html, which decodes it and hands the characters to AppendEscaped, so markup characters in a
 * value stay text. Findings, gap marks and dead marks are read as they stand, so FindFindings has
 * to run first. PagePlaceWarning stands apart and checks where the page is to go.
 */
#include <algorithm>
#include <map>

#include "tools/vtcheck/matrix/matrix_output.h"
#include "platform/files.h"
#include "tools/vtcheck/matrix/described_machine.h"

namespace vtcheck {

namespace {

// Colours print too; the letters and section names in each cell carry the
// same meaning for a printer without colour.
constexpr char kStyle[] =
    "body{font-family:Arial,Helvetica,sans-serif;margin:1.2em;color:#111;background:#fff}\n"
    "h1{font-size:1.4em;margin:0 0 .3em}h2{font-size:1.1em;margin:1.2em 0 .4em}\n"
    "p.file{margin:.2em 0;color:#333}\n"
    "ul.findings{padding-left:1.2em}ul.findings li{margin:.25em 0}\n"
    ".kind{display:inline-block;min-width:7.5em;font-weight:bold}\n"
    "li.gap .kind{color:#8a5a00}li.dead-section .kind{color:#555}li.conflict .kind{color:#a00}\n"
    "p.clean{color:#060}\n"
    "table.matrix{border-collapse:collapse;font-size:12px}\n"
    ".matrix th,.matrix td{border:1px solid #999;padding:2px 5px;text-align:center;"
    "white-space:nowrap}\n"
    ".matrix th{background:#e8e8e8;font-weight:normal}.matrix th.gen{font-weight:bold}\n"
    ".matrix th.machine{text-align:left;font-weight:bold}\n"
    "td.now{background:#a6e3a1}td.restart{background:#9ecbf4}td.nothing{background:#f4f4f4;"
    "color:#888}td.fail{background:#f4a0a0;font-weight:bold}\n"
    "td.gap{background:#ffd54a;color:#000;font-weight:bold;box-shadow:inset 0 0 0 2px #b07800}\n"
    "td.conflict{text-decoration:underline wavy #a00}\n"
    ".legend span.key{display:inline-block;border:1px solid #999;padding:0 .5em;margin:0 .3em}\n"
    ".legend{margin:.6em 0;font-size:13px}ol.sections,ul.notes{font-size:13px}\n"
    "code{font-family:Consolas,monospace}\n"
    "@media print{*{-webkit-print-color-adjust:exact;print-color-adjust:exact}"
    "body{margin:0}table.matrix{font-size:8px}}\n";

// Characters a cell shows; its hover text names every section.
constexpr size_t kCellWidth = 24;

// Serves element text and quoted attributes alike, which is why both kinds of quote are replaced.
// A line break is kept because hover texts have several lines; other control characters, tab and
// carriage return among them, are dropped. From 0x7f up the output is a decimal reference, so 0xE9
// is written as number 233.
void AppendEscaped(std::string& out, unsigned codePoint)
{
    switch (codePoint) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '"': out += "&quot;"; return;
    case '\'': out += "&#39;"; return;
    default: break;
    }
    if (codePoint == '\n' || (codePoint >= 0x20 && codePoint < 0x7f))
        out += static_cast<char>(codePoint);
    else if (codePoint >= 0x20)
        out += "&#" + std::to_string(codePoint) + ";";
}

// The page is ASCII: every other character is a reference to its code point,
// so it reads the same whatever the reader's code page.
std::string Html(const std::string& text, UINT codePage)
{
    std::string out;
    const int length = static_cast<int>(text.size());
    // The first call asks how many UTF-16 units the text needs, the second fills them. The length
    // is passed, so no terminator is counted. Empty text skips the call, which fails on a length
    // of zero.
    const int units =
        length == 0 ? 0 : MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    // Text that cannot be converted is written byte by byte, so it still shows something. The cast
    // to unsigned char keeps a byte such as 0xE9 at 233; a negative char would widen to a huge
    // number.
    if (units <= 0) {
        for (char c : text)
            AppendEscaped(out, static_cast<unsigned char>(c));
        return out;
    }
    std::wstring wide(static_cast<size_t>(units), L'\0');
    const int written = MultiByteToWideChar(codePage, 0, text.data(), length, &wide[0], units);
    wide.resize(written > 0 ? static_cast<size_t>(written) : 0);
    for (size_t i = 0; i < wide.size(); ++i) {
        unsigned unit = static_cast<unsigned>(wide[i]);
        // wchar_t holds 16 bits on Windows, so a character above 0xFFFF comes as two units that
        // must become one reference. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
        // test of i + 1 keeps a high surrogate at the end from reading past the text.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < wide.size()) {
            const unsigned low = static_cast<unsigned>(wide[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        AppendEscaped(out, unit);
    }
    return out;
}

// Has no default case, so a compiler can point out an outcome added to the enum and not worded
// here; the last return serves values outside the enum.
const char* OutcomeWords(CellOutcome outcome)
{
    switch (outcome) {
    case CellOutcome::Nothing: return "nothing to update";
    case CellOutcome::Now: return "files replaced now";
    case CellOutcome::AtRestart: return "files replaced at the restart";
    case CellOutcome::Fail: return "the update fails";
    }
    return "";
}

// The cell in words, for its hover text.
std::string CellNote(const CMatrix& matrix, size_t row, size_t column)
{
    const CMatrixCell& cell = matrix.Cell(row, column);
    std::string note = CellName(matrix, row, column) + ": " + OutcomeWords(cell.outcome);
    if (cell.gap)
        note += " (a gap: machines next to it are updated)";
    if (!cell.sections.empty())
        note += "\nsections that apply:";
    for (const CCellSection& section : cell.sections)
        note += " [" + matrix.sections[section.section].entry.name + "]";
    // A second pass adds lines for sections with something to explain. A failed section that also
    // has a folder gets two: its reason, then the folder. The whole note is still unescaped;
    // RenderTable does that.
    for (const CCellSection& section : cell.sections) {
        const std::string name = "\n[" + matrix.sections[section.section].entry.name + "] ";
        if (section.outcome == vt::SectionOutcome::Failed)
            note += name + "fails: " + section.why;
        if (!section.landsIn.empty())
            note += name + "files land in " + section.landsIn;
    }
    return note;
}

// The leading space lets RenderSections join the pieces without separators. A list that is present
// but blank still shows its key, as in OS=, unlike one the section lacks.
std::string ListText(const char* key, const vt::CListValue& list)
{
    return list.present ? std::string(" ") + key + "=" + list.text : std::string();
}

void RenderHeader(const CMatrix& matrix, UINT codePage, std::string& out)
{
    out += "<thead>\n<tr><th class=\"machine\" rowspan=\"3\">Windows</th>";
    // A generation's heading spans the run of neighbouring states that share it: generations 0, 1,
    // 1, 3 give spans of 1, 2 and 1. The state at c matches itself, so span is at least 1 and the
    // loop moves on. States of one generation have to be adjacent, as ProductStates orders them,
    // or the heading would repeat.
    for (size_t c = 0; c < matrix.states.size();) {
        const int generation = matrix.states[c].generation;
        size_t span = 0;
        while (c + span < matrix.states.size() && matrix.states[c + span].generation == generation)
            ++span;
        out += "<th class=\"gen\" colspan=\"" + std::to_string(span) + "\">" +
               (generation == 0 ? std::string("No product")
                                : "Generation " + std::to_string(generation)) +
               "</th>";
        c += span;
    }
    out += "</tr>\n<tr>";
    for (const CProductState& state : matrix.states)
        out += "<th>" + Html(state.generation == 0 ? "-" : state.version, codePage) + "</th>";
    out += "</tr>\n<tr>";
    for (const CProductState& state : matrix.states)
        out += "<th>" + Html(DeviceText(state), codePage) + "</th>";
    out += "</tr>\n</thead>\n";
}

void RenderTable(const CMatrix& matrix, UINT codePage, std::string& out)
{
    // Conflicts are listed by finding, so they are first gathered by (row, column) for a look-up
    // at each cell.
    std::map<std::pair<size_t, size_t>, bool> conflicted;
    for (const CMatrixFinding& finding : matrix.findings) {
        if (finding.kind == FindingKind::Conflict) {
            for (const auto& cell : finding.cells)
                conflicted[cell] = true;
        }
    }
    out += "<table class=\"matrix\">\n";
    RenderHeader(matrix, codePage, out);
    out += "<tbody>\n";
    for (size_t r = 0; r < matrix.machines.size(); ++r) {
        const CMachineKind& kind = matrix.machines[r];
        out += "<tr><th class=\"machine\" title=\"" + Html(kind.about, codePage) + "\">" +
               Html(kind.label, codePage) + "</th>";
        for (size_t c = 0; c < matrix.states.size(); ++c) {
            const CMatrixCell& cell = matrix.Cell(r, c);
            std::string classes = std::string("cell ") + CellOutcomeName(cell.outcome);
            // td.gap stands after td.nothing in kStyle with equal weight, so the gap colour wins
            // on a cell with both classes.
            if (cell.gap)
                classes += " gap";
            if (conflicted.count({r, c}))
                classes += " conflict";
            // CellText cuts to kCellWidth before the escaping; cutting afterwards would count the
            // letters of a reference and could split one.
            out += "<td class=\"" + classes + "\" data-machine=\"" + Html(kind.id, codePage) +
                   "\" data-state=\"" + Html(matrix.states[c].id, codePage) +
                   "\" data-outcome=\"" + CellOutcomeName(cell.outcome) + "\" title=\"" +
                   Html(CellNote(matrix, r, c), codePage) + "\">" +
                   Html(CellText(matrix, cell, kCellWidth), codePage) + "</td>";
        }
        out += "</tr>\n";
    }
    out += "</tbody>\n</table>\n";
}

void RenderSections(const CMatrix& matrix, UINT codePage, std::string& out)
{
    // Each section's failures once, with how many machines they stop.
    std::map<size_t, std::map<std::string, size_t>> failures;
    std::map<size_t, std::string> lands;
    // Gathers from the cells what belongs to a section as a whole, keyed by its index in
    // matrix.sections. Failures are grouped by the text of their reason; for the folder a later
    // cell overwrites an earlier one, so one is shown.
    for (const CMatrixCell& cell : matrix.cells) {
        for (const CCellSection& section : cell.sections) {
            if (section.outcome == vt::SectionOutcome::Failed)
                ++failures[section.section][section.why];
            if (!section.landsIn.empty())
                lands[section.section] = section.landsIn;
        }
    }
    out += "<h2>Entry sections</h2>\n<ol class=\"sections\">\n";
    for (size_t s = 0; s < matrix.sections.size(); ++s) {
        const CMatrixSection& section = matrix.sections[s];
        const vt::CEntrySection& entry = section.entry;
        // The method is also printed as the key of the location: method M with location L gives
        // Method=M M=L.
        std::string text = "Method=" + entry.destination.method;
        if (entry.destination.locationFound)
            text += " " + entry.destination.method + "=" + entry.destination.location;
        text += ListText("OS", entry.os) + ListText("AvailableVer", entry.availableVer) +
                ListText("Port", entry.port) + ListText("MDL", entry.mdl) +
                ListText("Model", entry.model) + ListText("File", entry.file);
        out += "<li class=\"section\" data-section=\"" + Html(entry.name, codePage) +
               "\" value=\"" + std::to_string(s + 1) + "\"><b>[" + Html(entry.name, codePage) +
               "]</b> <code>" + Html(text, codePage) + "</code>";
        if (section.dead)
            out += " &mdash; <b>applies on no machine</b>";
        if (section.destinationOnMachine)
            out += "<br>its destination is read on the machine: Vtcheck there tells whether it "
                   "is found";
        for (const auto& failure : failures[s])
            out += "<br>fails on " + std::to_string(failure.second) + " machine(s): " +
                   Html(failure.first, codePage);
        if (lands.count(s))
            out += "<br>on 64-bit Windows its files land in <code>" + Html(lands[s], codePage) +
                   "</code>";
        out += "</li>\n";
    }
    out += "</ol>\n";
}

} // namespace

// codePage has to be the one the matrix's strings are in, as they are all decoded with it. The
// page can declare us-ascii because Html writes no byte above 0x7e.
std::string RenderMatrixHtml(const CMatrix& matrix, UINT codePage)
{
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"us-ascii\">\n"
        "<title>Vtcheck matrix: " +
        Html(matrix.title.empty() ? matrix.controlFile
                                  : matrix.title + " (" + matrix.controlFile + ")",
             codePage) +
        "</title>\n<style>\n" + kStyle +
        "</style>\n</head>\n<body>\n<h1>Every machine at once" +
        (matrix.title.empty() ? std::string() : ": " + Html(matrix.title, codePage)) +
        "</h1>\n<p class=\"file\">" +
        Html(matrix.controlFile, codePage) + ": " + std::to_string(matrix.sections.size()) +
        " entry section(s) on " + std::to_string(matrix.machines.size()) +
        " kinds of Windows and " + std::to_string(matrix.states.size()) +
        " product states; Reboot=" + std::to_string(matrix.reboot) + "</p>\n";
    std::string note = kDescribedMachineNote;
    // The line breaks of the note become spaces, and pop_back then takes off its last character.
    // That counts on a note that is not empty and ends in a line break.
    std::replace(note.begin(), note.end(), '\n', ' ');
    note.pop_back();
    out += "<p class=\"file\">" + Html(note, codePage) + "</p>\n";
    if (matrix.statesLeftOut != 0)
        out += "<p class=\"file\">The sections name more versions than one table shows: " +
               std::to_string(matrix.statesLeftOut) + " product states are left out.</p>\n";
    out += "<h2>Findings</h2>\n";
    if (matrix.findings.empty())
        out += "<p class=\"clean\">No findings: every section applies somewhere, no machine is "
               "left out between updated ones, no two sections fill one target from different "
               "files.</p>\n";
    out += "<ul class=\"findings\">\n";
    for (const CMatrixFinding& finding : matrix.findings) {
        const char* kind = FindingKindName(finding.kind);
        out += std::string("<li class=\"finding ") + kind + "\" data-kind=\"" + kind +
               "\"><span class=\"kind\">" + kind + "</span> " + Html(finding.text, codePage) +
               "</li>\n";
    }
    out += "</ul>\n<h2>What the update does on each machine</h2>\n";
    RenderTable(matrix, codePage, out);
    // These samples repeat cell colours of kStyle inline, #9ecbf4 being td.restart and #ffd54a
    // td.gap, so a colour changed there has to be changed here too.
    out += "<p class=\"legend\"><span class=\"key\" style=\"background:#9ecbf4\">R</span>"
           "replaced at the restart <span class=\"key\" style=\"background:#a6e3a1\">N</span>"
           "replaced now <span class=\"key\" style=\"background:#f4f4f4\">.</span>nothing to "
           "update (&ldquo;There is no need to update this system.&rdquo;) "
           "<span class=\"key\" style=\"background:#f4a0a0\">F</span>the update fails "
           "<span class=\"key\" style=\"background:#ffd54a\">G</span>nothing to update between "
           "machines that are updated (a gap). The numbers are the entry sections that apply; "
           "hover a cell for its sections in words. Devices: the MDL or Model and the port "
           "(@) a section names. On Windows 95, 98 and Me a file whose target is not there yet "
           "is put in at once.</p>\n<ul class=\"notes\">\n";
    // Repeats as plain text what the table gives on hover, since hover text does not print.
    for (const CMachineKind& kind : matrix.machines)
        out += "<li><b>" + Html(kind.label, codePage) + "</b>: " + Html(kind.about, codePage) +
               "</li>\n";
    out += "</ul>\n";
    RenderSections(matrix, codePage, out);
    out += "</body>\n</html>\n";
    return out;
}

// Leaves the printing to the caller and stops nothing: a path outside the folder gives an empty
// string, one inside it a whole line with its line break.
std::string PagePlaceWarning(const std::string& path, const vt::CRunContext& context)
{
    // Whatever is in the update's folder ships with it.
    if (!vt::IsInFolder(path, context.controlDir, context.rules))
        return std::string();
    return "Vtcheck: warning: " + path + " is in the update's folder " + context.controlDir +
           ", which ships whole: write the page elsewhere\n";
}

} // namespace vtcheck
