/*
 * Writes the matrix as one JSON object for scripts. RenderMatrixJson drives a single CJsonWriter
 * from top to bottom, and WriteState and WriteCell add their objects to the same writer, so the
 * order of calls is the order of the output. A Key call is followed by exactly one value: a null,
 * an object or an array. Cells and findings refer to machines and states by id, so a reader joins
 * them with the lists written earlier. Gaps, dead marks and findings have to be filled in by
 * FindFindings beforehand.
 */
#include "tools/vtcheck/json_writer.h"
#include "tools/vtcheck/matrix/matrix_output.h"
#include "tools/vtcheck/report/report.h"

namespace vtcheck {

namespace {

// Gives the control file's own spelling of the key; a device known by its port alone gives an
// empty string.
const char* ModelStyleName(ModelStyle style)
{
    switch (style) {
    case ModelStyle::None: return "";
    case ModelStyle::Mdl: return "MDL";
    case ModelStyle::Model: return "Model";
    }
    return "";
}

void WriteState(CJsonWriter& json, const CProductState& state)
{
    json.BeginObject();
    json.Member("id", state.id);
    json.Member("label", StateLabel(state));
    json.Member("generation", state.generation);
    json.Member("version", state.version);
    json.Key("device");
    // A column without a device gets null rather than an object of empty strings, so a script can
    // test the one key.
    if (!state.HasDevice()) {
        json.Null();
    } else {
        json.BeginObject();
        json.Member("modelStyle", ModelStyleName(state.modelStyle));
        json.Member("model", state.model);
        json.Member("port", state.port);
        json.EndObject();
    }
    json.EndObject();
}

void WriteCell(CJsonWriter& json, const CMatrix& matrix, size_t row, size_t column)
{
    const CMatrixCell& cell = matrix.Cell(row, column);
    json.BeginObject();
    json.Member("machine", matrix.machines[row].id);
    json.Member("state", matrix.states[column].id);
    json.Member("outcome", CellOutcomeName(cell.outcome));
    json.Member("result", cell.result);
    json.Member("gap", cell.gap);
    json.Key("sections");
    json.BeginArray();
    for (const CCellSection& section : cell.sections) {
        json.BeginObject();
        json.Member("section", matrix.sections[section.section].entry.name);
        json.Member("outcome", OutcomeName(section.outcome));
        // why and landsIn are left out when empty, so a reader must treat both as optional.
        if (!section.why.empty())
            json.Member("why", section.why);
        if (!section.landsIn.empty())
            json.Member("landsIn", section.landsIn);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

} // namespace

std::string RenderMatrixJson(const CMatrix& matrix, UINT codePage)
{
    CJsonWriter json(codePage);
    json.BeginObject();
    json.Member("controlFile", matrix.controlFile);
    json.Member("title", matrix.title);
    json.Member("reboot", matrix.reboot);
    json.Member("exitCode", matrix.ExitCode());
    json.Key("machines");
    json.BeginArray();
    for (const CMachineKind& kind : matrix.machines) {
        json.BeginObject();
        json.Member("id", kind.id);
        json.Member("label", kind.label);
        json.Member("about", kind.about);
        json.Member("winVer", kind.winVer);
        json.Member("ntPlatform", kind.ntPlatform);
        json.Member("wow64", kind.wow64);
        json.EndObject();
    }
    json.EndArray();
    json.Member("statesLeftOut", static_cast<long long>(matrix.statesLeftOut));
    json.Key("states");
    json.BeginArray();
    for (const CProductState& state : matrix.states)
        WriteState(json, state);
    json.EndArray();
    json.Key("sections");
    json.BeginArray();
    for (const CMatrixSection& section : matrix.sections) {
        json.BeginObject();
        json.Member("section", section.entry.name);
        json.Member("dead", section.dead);
        json.EndObject();
    }
    json.EndArray();
    json.Key("cells");
    json.BeginArray();
    // Cells come row by row with none skipped, so the cell of machine r and state c is at index r
    // * states + c: with 10 states, machine 2 and state 3 are at 23.
    for (size_t r = 0; r < matrix.machines.size(); ++r) {
        for (size_t c = 0; c < matrix.states.size(); ++c)
            WriteCell(json, matrix, r, c);
    }
    json.EndArray();
    json.Key("findings");
    json.BeginArray();
    for (const CMatrixFinding& finding : matrix.findings) {
        json.BeginObject();
        json.Member("kind", FindingKindName(finding.kind));
        json.Member("text", finding.text);
        json.Member("sections", finding.sections);
        json.Key("cells");
        json.BeginArray();
        // first is the row, an index into machines, and second the column, an index into states;
        // swapping them would read the wrong list.
        for (const auto& cell : finding.cells) {
            json.BeginObject();
            json.Member("machine", matrix.machines[cell.first].id);
            json.Member("state", matrix.states[cell.second].id);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    return json.Text();
}

} // namespace vtcheck
