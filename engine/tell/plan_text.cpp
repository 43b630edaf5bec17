/*
 * Turns a machine description, a section's plan and its result into indented lines, deciding
 * nothing itself. Level 0 holds the word "machine", level 1 its facts and each section's head,
 * level 2 a section's files and closing verdict, level 3 the details of one file. AddSectionText
 * and AddSectionRecord both go through AddSectionHead and AddFile, so a forecast and a record
 * share their wording. The record differs by listing unknown keys, an outcome under each file and
 * a closing word in the past tense.
 */
#include "engine/tell/plan_text.h"

#include <string>

#include "common/quote.h"
#include "engine/control/unknown_keys.h"
#include "engine/tell/outcome_text.h"
#include "platform/system_error.h"

namespace vt {

namespace {

constexpr char kMachineRootName[] = "HKEY_LOCAL_MACHINE\\";

// unused: generation 3 never reads it. missing: what the checks take when it
// cannot be read.
std::string Legacy(const CLegacyValue& value, bool unused, const char* missing = "")
{
    // Three cases: a value that was found, a key that is known but gave no value, and no key at
    // all. Only the last two take the missing suffix, since a found value needs no substitute.
    // With no key and the port type's suffix the text is: not registered, taken as "LPT".
    std::string text;
    if (value.found)
        text = Quote(value.value) + " in " + kMachineRootName + value.key;
    else if (!value.key.empty())
        text = std::string("unreadable in ") + kMachineRootName + value.key + missing;
    else
        text = std::string("not registered") + missing;
    return unused ? text + " (not read for generation 3)" : text;
}

// Generation 0 stands for no product and ends the part after one line, so the key and versions are
// printed only for a generation that was found.
void AddProduct(CTextLines& out, const CMachineDescription& machine)
{
    const CInstalledVersions& installed = machine.installed;
    if (installed.generation == 0) {
        out.Add(1, "product: none installed (no version key of generation 1, 2 or 3)");
        return;
    }
    out.Add(1, "product: generation " + std::to_string(installed.generation) + ", key " +
                   kMachineRootName + installed.key);
    out.Add(1, "installed versions: " +
                   (installed.versions.empty() ? std::string("none readable")
                                               : QuoteList(installed.versions)));
    // A comparison needs exactly one installed version. With two the line reads "compared version:
    // none (2 installed versions, exactly one is needed)", and with none the count shown is 0;
    // machine.compared is read only in the other branch.
    if (installed.versions.size() != 1) {
        out.Add(1, "compared version: none (" + std::to_string(installed.versions.size()) +
                       " installed versions, exactly one is needed)");
    } else {
        std::string line = "compared version: " + Quote(machine.compared.version) + ", from " +
                           machine.compared.source;
        if (!machine.compared.aboutPath.empty())
            line += " (" + machine.compared.aboutPath + ")";
        out.Add(1, line);
    }
}

// Writes the file's name at level 2 and its facts at level 3. A fact that is empty or switched off
// gets no line, so a missing line means it does not apply. The order follows the file's way:
// source, hash, target, folder, staging, what is kept, how it is replaced, and last what stops it.
void AddFile(CTextLines& out, const CFilePlan& file)
{
    out.Add(2, "file " + Quote(file.item));
    if (!file.source.empty())
        out.Add(3, "source: " + file.source +
                       (file.sourceFound ? " (present, " + std::to_string(file.sourceSize) + " bytes)"
                                         : std::string(" (missing)")));
    if (file.hash.status != HashStatus::Off)
        out.Add(3, "hash: " + SourceHashText(file.hash));
    if (!file.target.empty())
        out.Add(3, "target: " + file.target + (file.targetFound ? " (present)" : " (new)"));
    // Only the two states that need telling have a line; any other folder state is passed over in
    // silence.
    if (file.folderState == FolderState::WillBeMade)
        out.Add(3, "folder: made before the copy");
    else if (file.folderState == FolderState::CannotBeMade)
        out.Add(3, std::string("folder: ") + FolderCannotBeMadeText() + ": the copy fails");
    if (!file.staging.empty())
        out.Add(3, "staging: " + file.staging);
    // The undo set is tested first because keptAs is filled in both cases, and the two differ in
    // how long the kept file lives: past the run in an undo set, otherwise until the run ends.
    if (file.undo == UndoKeep::Kept)
        out.Add(3, "kept: " + file.keptAs + " (what the target holds, in the undo set: " +
                       (file.keptBy == KeepBy::SecondName ? "a second name" : "a copy") +
                       ", past the run)");
    else if (!file.keptAs.empty())
        out.Add(3, "kept: " + file.keptAs + " (what the target holds, until the run ends)");
    if (file.undo == UndoKeep::Added)
        out.Add(3, "undo set: added (taking the update back removes it)");
    if (!file.target.empty())
        out.Add(3, std::string("replaced: ") + MechanismText(file.mechanism));
    // Two files of an update can share a target. The earlier one's line says that its copy is not
    // what remains, so that a reader does not look for it there.
    if (!file.replacedBy.empty())
        out.Add(3, "replaced again by " + file.replacedBy + ", which the target ends with: this "
                   "file's copy goes once that one is in place");
    if (!file.WillBeTried())
        out.Add(3, "problem: " + FileProblemText(file));
}

// The section's head line and destination; false when nothing more follows.
// Below a section's first line in the record: a key no reading asks for is
// one its author meant to be read, whose value the run never saw. Vtcheck
// tells them among its warnings.
void AddUnknownKeys(CTextLines& out, const CSectionPlan& plan, bool unknownKeys)
{
    if (!unknownKeys)
        return;
    for (const CUnknownKey& unknown : plan.entry.unknownKeys)
        out.Add(2, UnknownKeyText(unknown));
}

// Returns true only for a section that could be read and applies, the one case where file lines
// follow. On false the caller tells the two reasons apart by plan.unreadable. An unreadable
// section is tested first, so it is not reported as merely skipped.
bool AddSectionHead(CTextLines& out, const CSectionPlan& plan, bool unknownKeys = false)
{
    const std::string where = "[" + plan.section + "]";
    if (!plan.unreadable.empty()) {
        out.Add(1, where + " cannot be read: " + plan.unreadable);
        AddUnknownKeys(out, plan, unknownKeys);
        return false;
    }
    if (!plan.applies) {
        out.Add(1, where + " skipped: " + plan.whySkipped);
        AddUnknownKeys(out, plan, unknownKeys);
        return false;
    }
    out.Add(1, where + " applies");
    AddUnknownKeys(out, plan, unknownKeys);
    out.Add(2, "destination: " + (plan.destinationFound ? plan.destination : std::string("not found")));
    // The second line appears only when the landing folder differs from the destination as named,
    // so the usual case stays at one line.
    if (plan.destinationFound && plan.landingFolder != plan.destination)
        out.Add(3, "files land in: " + plan.landingFolder +
                       " (64-bit Windows keeps a 32-bit program's system files there)");
    for (const std::string& note : plan.destinationTrace.notes)
        out.Add(3, note);
    return true;
}

} // namespace

// Each text completes "replaced: " in AddFile. A value outside the enumeration gives an empty
// string rather than null, which keeps the concatenation there valid.
const char* MechanismText(ReplaceMechanism mechanism)
{
    switch (mechanism) {
    case ReplaceMechanism::MoveNow: return "now";
    case ReplaceMechanism::MoveAtRestart: return "at restart by delayed move";
    case ReplaceMechanism::WininitRename: return "at restart by Wininit.ini";
    case ReplaceMechanism::DeleteAndMoveNow: return "copied now";
    }
    return "";
}

void AddMachineText(CTextLines& out, const CMachineDescription& machine)
{
    out.Add(0, "machine");
    out.Add(1, "Windows: code " + std::to_string(machine.winVer) + " (" +
                   (machine.winName.empty() ? std::string("not named") : machine.winName) +
                   "), NT platform: " + (machine.ntPlatform ? "yes" : "no"));
    AddProduct(out, machine);
    // A folder that is too long has no text to show, so its registry key is named instead. Every
    // status other than Ok and TooLong reads as "none".
    if (machine.productFolder.status == RegRead::Ok)
        out.Add(1, "product folder: " + machine.productFolder.text);
    else if (machine.productFolder.status == RegRead::TooLong)
        out.Add(1, "product folder: too long (more than 259 characters), in " +
                       std::string(kMachineRootName) + machine.productFolder.key);
    else
        out.Add(1, "product folder: none");
    // One flag marks all three legacy lines, which are still printed for generation 3 but carry
    // the note that they are not read.
    const bool generation3 = machine.installed.generation == 3;
    out.Add(1, "legacy model (ModelName, for MDL): " + Legacy(machine.legacyModelName, generation3));
    out.Add(1, "legacy model (Model Key, for Model): " + Legacy(machine.legacyModelKey, generation3));
    out.Add(1, "legacy port type: " +
                   Legacy(machine.legacyPortType, generation3, ", taken as \"LPT\""));
    // A missing registry and an empty one read differently: the first says "no device registry",
    // the second "registered devices: 0".
    if (!machine.devicesKeyFound) {
        out.Add(1, "registered devices: no device registry");
        return;
    }
    out.Add(1, "registered devices: " + std::to_string(machine.devices.size()));
    for (const CRegisteredDevice& device : machine.devices)
        out.Add(2, Quote(device.name) + ": MDL " + Quote(device.mdl) + ", Port " +
                       Quote(device.port));
}

// The verdict comes from outcome and not from the plan, so a caller can pass what the whole run
// decides; the overload in the header passes plan.Outcome(). A skipped section ends after its head
// with no verdict, while an unreadable one "would fail" whatever outcome says.
void AddSectionText(CTextLines& out, const CSectionPlan& plan, SectionOutcome outcome)
{
    if (!AddSectionHead(out, plan)) {
        if (!plan.unreadable.empty())
            out.Add(2, "would fail");
        return;
    }
    for (const CFilePlan& file : plan.files)
        AddFile(out, file);
    // Said only when the destination was found; otherwise the head's "not found" already explains
    // the empty list.
    if (plan.destinationFound && plan.files.empty())
        out.Add(2, "no files");
    out.Add(2, outcome == SectionOutcome::Applied ? "would succeed" : "would fail");
}

// Each text follows "hash: ". AddFile leaves the line out for Off, so that case serves other
// callers. Digests are printed in hexadecimal, both of them on a mismatch so that they can be
// compared.
std::string SourceHashText(const CSourceHash& hash)
{
    switch (hash.status) {
    case HashStatus::Off: return "not checked";
    case HashStatus::NotListed: return "none in [Hashes], not checked";
    case HashStatus::Matches: return "matches " + Sha256Hex(hash.expected);
    case HashStatus::Mismatch:
        return "does not match: expected " + Sha256Hex(hash.expected) + ", actual " + Sha256Hex(hash.actual);
    case HashStatus::Unreadable:
        return "expected " + Sha256Hex(hash.expected) + ", the source cannot be read: error " +
               std::to_string(hash.error) + ": " + SystemErrorText(hash.error);
    // The listed text is quoted as it stands, because it could not be turned into a digest to
    // print.
    case HashStatus::Malformed:
        return "[Hashes] gives " + Quote(hash.listed) + ", not 64 hexadecimal digits";
    case HashStatus::Conflicting: return "[Hashes] names it more than once, with different values";
    case HashStatus::Listed:
        return "expected " + Sha256Hex(hash.expected) + ", checked on its staging copy";
    }
    return "";
}

// Results are matched to the plan's files by position, so both lists must keep the same order.
void AddSectionRecord(CTextLines& out, const CSectionPlan& plan, const CSectionResult& result)
{
    const bool failed = result.outcome == SectionOutcome::Failed;
    if (!AddSectionHead(out, plan, true)) {
        if (!plan.unreadable.empty())
            out.Add(2, failed ? "failed" : "applied");
        return;
    }
    for (size_t i = 0; i < plan.files.size(); ++i) {
        AddFile(out, plan.files[i]);
        // The result list may be shorter than the plan. With three files planned and one result,
        // the first gets its outcome and the other two read "not tried".
        out.Add(3, "outcome: " + (i < result.files.size()
                                      ? FileOutcomeText(plan.files[i], result.files[i])
                                      : std::string("not tried")));
    }
    if (plan.destinationFound && plan.files.empty())
        out.Add(2, "no files");
    out.Add(2, failed ? "failed" : "applied");
}

} // namespace vt
