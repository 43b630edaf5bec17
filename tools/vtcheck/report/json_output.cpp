/*
 * Writes a check report as one JSON object for other programs to read. RenderJson lays out the top
 * level and hands the larger parts to the Write functions, which all append to the same
 * CJsonWriter. The writer keeps its place between calls, so each function must close every object
 * and array it opens, and a key must be followed by exactly one value. Names of members and of
 * states are what readers depend on; kFormatVersion tells them when the layout changes.
 */
#include "tools/vtcheck/report/json_output.h"

#include "engine/tell/outcome_text.h"
#include "tools/vtcheck/json_writer.h"
#include "tools/vtcheck/report/skip_groups.h"

namespace vtcheck {

namespace {

// Why the run would copy nothing, as a stable name.
const char* StopName(vt::RunStop stop)
{
    // The names are part of the output format and stay apart from the enumerators, which can be
    // renamed without a reader noticing. A value outside the enumerators falls through to the
    // empty name.
    switch (stop) {
    case vt::RunStop::None: return "none";
    case vt::RunStop::SourceFailsHash: return "hash-failed";
    case vt::RunStop::PlanFails: return "section-fails";
    case vt::RunStop::ShortOfSpace: return "short-of-space";
    }
    return "";
}

// The layout's version: raised when a member changes meaning or goes away.
constexpr int kFormatVersion = 1;

// Writes one old-style registry value as an object under name. The key and value are written even
// when found is false, so the object has the same members either way.
void WriteLegacy(CJsonWriter& json, const char* name, const vt::CLegacyValue& value)
{
    json.Key(name);
    json.BeginObject();
    json.Member("found", value.found);
    json.Member("key", value.key);
    json.Member("value", value.value);
    json.EndObject();
}

void WriteControl(CJsonWriter& json, const CControlReport& control)
{
    json.Key("control");
    json.BeginObject();
    json.Member("reboot", control.settings.reboot);
    json.Member("dllName", control.settings.dllName);
    json.Member("libraryPath", control.settings.libraryPath);
    json.Member("libraryFound", control.libraryFound);
    json.Member("versionAddChar", control.settings.versionAddChar);
    json.Member("logFile", control.settings.logFile);
    // No letter is written as an empty string; a string built from '\0' would hold one NUL
    // character instead.
    json.Member("letter", control.settings.letter == '\0' ? std::string() : std::string(1, control.settings.letter));
    json.EndObject();
}

void WriteMachine(CJsonWriter& json, const CMachineReport& machine)
{
    json.Key("machine");
    json.BeginObject();
    json.Member("windowsCode", machine.winVer);
    json.Key("windowsName");
    // An unnamed Windows becomes null rather than an empty string; windowsCode is still there to
    // tell which one it was.
    if (machine.winName.empty())
        json.Null();
    else
        json.String(machine.winName);
    json.Member("ntPlatform", machine.ntPlatform);

    json.Key("product");
    json.BeginObject();
    json.Member("generation", machine.installed.generation);
    json.Member("versionKey", machine.installed.key);
    json.Member("installedVersions", machine.installed.versions);
    json.Member("comparedVersion", machine.compared.version);
    json.Member("versionSource", machine.compared.source);
    json.Member("aboutFile", machine.compared.aboutPath);
    json.Member("folder", machine.productFolder.text);
    // Counts the chars of the stored text, which in a multibyte code page can be more than the
    // characters seen.
    json.Member("folderLength", static_cast<int>(machine.productFolder.text.size()));
    json.EndObject();

    WriteLegacy(json, "legacyModelName", machine.legacyModelName);
    WriteLegacy(json, "legacyModelKey", machine.legacyModelKey);
    WriteLegacy(json, "legacyPortType", machine.legacyPortType);
    json.Member("devicesKeyFound", machine.devicesKeyFound);
    json.Key("devices");
    json.BeginArray();
    for (const vt::CRegisteredDevice& device : machine.devices) {
        json.BeginObject();
        json.Member("name", device.name);
        json.Member("mdl", device.mdl);
        json.Member("port", device.port);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

// One file of a section's plan, written as an element of the array that WriteSection has open,
// hence without a key of its own.
void WriteFile(CJsonWriter& json, const vt::CFilePlan& file)
{
    json.BeginObject();
    json.Member("item", file.item);
    json.Member("source", file.source);
    json.Member("sourceFound", file.sourceFound);
    json.Member("sourceSize", file.sourceSize);
    json.Member("target", file.target);
    json.Member("targetFound", file.targetFound);
    json.Member("folder", FolderStateName(file.folderState));
    json.Member("staging", file.staging);
    json.Member("kept", file.keptAs);
    json.Member("mechanism", MechanismName(file.mechanism));
    json.Member("replacedBy", file.replacedBy);
    json.Key("hash");
    json.BeginObject();
    json.Member("status", HashStatusName(file.hash.status));
    json.Member("listed", file.hash.listed);
    // The listed text is always written as it stands, but the decoded hash only when that text
    // gave one: not for an empty, malformed or conflicting entry. There the member is an empty
    // string.
    const bool expected = !file.hash.listed.empty() && file.hash.status != vt::HashStatus::Malformed &&
                          file.hash.status != vt::HashStatus::Conflicting;
    json.Member("expected", expected ? vt::Sha256Hex(file.hash.expected) : std::string());
    // Only a match or a mismatch means that the source's hash was worked out and compared. For
    // other statuses the actual member is left empty, so that the bytes held there are not taken
    // for a result.
    const bool actual =
        file.hash.status == vt::HashStatus::Matches || file.hash.status == vt::HashStatus::Mismatch;
    json.Member("actual", actual ? vt::Sha256Hex(file.hash.actual) : std::string());
    json.Member("error", static_cast<DWORD>(file.hash.error));
    json.EndObject();
    json.Member("problemKind", FileProblemName(file.problem));
    json.Member("problem", vt::FileProblemText(file));
    json.EndObject();
}

// The outcome is passed in because the report works it out, not the plan. canSucceed is true for
// Applied alone, so a false there does not by itself mean a failure: applies and outcome tell the
// cases apart.
void WriteSection(CJsonWriter& json, const vt::CSectionPlan& plan, vt::SectionOutcome outcome)
{
    json.BeginObject();
    json.Member("section", plan.section);
    json.Member("applies", plan.applies);
    json.Member("whySkipped", plan.whySkipped);
    json.Member("unreadable", plan.unreadable);
    json.Member("destinationFound", plan.destinationFound);
    json.Member("destination", plan.destination);
    json.Member("landingFolder", plan.landingFolder);
    json.Member("destinationNotes", plan.destinationTrace.notes);
    json.Key("files");
    json.BeginArray();
    for (const vt::CFilePlan& file : plan.files)
        WriteFile(json, file);
    json.EndArray();
    json.Member("canSucceed", outcome == vt::SectionOutcome::Applied);
    json.Member("outcome", OutcomeName(outcome));
    json.EndObject();
}

// Gives both the removals and the reasoning: wouldRemove lists just the paths that would go, while
// lines has each item of the sweep with its verdict.
void WriteSweep(CJsonWriter& json, const vt::CSweepPlan& sweep)
{
    json.Key("stagingList");
    json.BeginObject();
    json.Member("file", sweep.listFile);
    json.Member("found", sweep.listFound);
    json.Member("pendingUnreadable", sweep.pendingUnreadable);
    std::vector<std::string> wouldRemove;
    for (const vt::CStagingClaim& claim : sweep.toRemove)
        wouldRemove.push_back(claim.path);
    json.Member("wouldRemove", wouldRemove);
    json.Key("lines");
    json.BeginArray();
    for (const vt::CSweepItem& item : sweep.items) {
        json.BeginObject();
        json.Member("path", item.path);
        json.Member("verdict", vt::SweepVerdictName(item.verdict));
        json.Member("withdrawsRestartWork", item.withdrawsRestartWork);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

// Each reason and every section it skips, as runs of numbers [first, last].
void WriteSkipGroups(CJsonWriter& json, const std::vector<CSkipGroup>& groups)
{
    json.Key("skippedGroups");
    json.BeginArray();
    for (const CSkipGroup& group : groups) {
        json.BeginObject();
        json.Member("whySkipped", group.why);
        json.Member("count", static_cast<long long>(group.count));
        json.Key("sections");
        json.BeginArray();
        for (const CSectionRange& range : group.ranges) {
            json.BeginArray();
            // A run is a pair with both ends included: sections 3 to 5 give [3,5], and section 7
            // alone gives [7,7].
            json.Int(static_cast<long long>(range.first));
            json.Int(static_cast<long long>(range.second));
            json.EndArray();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
}

} // namespace

// The whole report as text. The members up to runExitCode and the warnings are written in any
// case, the rest only for a control file that could be read.
std::string RenderJson(const CCheckReport& report, UINT codePage, bool listAll)
{
    CJsonWriter json(codePage);
    json.BeginObject();
    json.Member("format", kFormatVersion);
    json.Member("controlFile", report.controlFile);
    json.Member("readable", report.readable);
    json.Member("error", report.error);
    json.Member("exitCode", report.ExitCode());
    json.Member("runExitCode", report.RunExitCode());
    // When the file is not readable these members are absent, not empty, so a reader has to look
    // at readable before it asks for them.
    if (report.readable) {
        WriteControl(json, report.control);
        WriteMachine(json, report.machine);
        WriteSweep(json, report.sweep);
        const bool grouped = GroupsSkipped(report, listAll);
        json.Key("sections");
        json.BeginArray();
        for (size_t i = 0; i < report.sections.size(); ++i) {
            // When grouped, a section with a skip reason is told in skippedGroups instead. The
            // position in this array is then not the section's number, which readers must take
            // from its section member.
            if (grouped && report.sections.SkipReasonOf(i) != vt::CSectionPlans::npos)
                continue;
            WriteSection(json, report.sections.At(i), report.OutcomeOf(i));
        }
        json.EndArray();
        // Written even when nothing is grouped, as an empty array, so the member is there for
        // every readable file. The bound passed is the largest size_t, so that the groups name
        // every skipped section.
        WriteSkipGroups(json, grouped ? SkipGroups(report, static_cast<size_t>(-1))
                                      : std::vector<CSkipGroup>());
        json.Member("endsAt", report.endsAt);
        json.Member("result", report.result);
        json.Member("restartFlag", report.restartFlag);
        json.Member("hashesFail", report.hashesFail);
        json.Member("stop", StopName(report.stop));
        json.Key("undoSet");
        json.BeginObject();
        json.Member("asked", report.keptSet.asked);
        json.Member("kept", report.keptSet.keeps);
        json.Member("record", report.keptSet.recordPath);
        json.Member("why", report.keptSet.why);
        json.EndObject();
        json.Key("volumes");
        json.BeginArray();
        for (const vt::CVolumeCost& volume : report.volumes) {
            json.BeginObject();
            json.Member("root", volume.root);
            json.Member("copies", volume.copies);
            json.Member("neededBytes", static_cast<long long>(volume.needed));
            json.Member("freeKnown", volume.spaceRead);
            // Written whether or not the free space was read, so the number means something only
            // when freeKnown is true.
            json.Member("freeBytes", static_cast<long long>(volume.space.freeBytes));
            json.Member("freeCapped", volume.space.capped);
            json.Member("short", volume.Short());
            json.EndObject();
        }
        json.EndArray();
    }
    json.Key("warnings");
    json.BeginArray();
    // Outside the readable branch, so warnings are written for an unreadable control file too. The
    // section is an empty string for warnings about the file as a whole, such as those on its
    // [Control] settings.
    for (const CWarning& warning : report.warnings) {
        json.BeginObject();
        json.Member("kind", WarningKindName(warning.kind));
        json.Member("section", warning.section);
        json.Member("text", warning.text);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    return json.Text();
}

} // namespace vtcheck
