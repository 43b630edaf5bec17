#include "tools/vtcheck/text_output.h"

#include <string>

namespace vtcheck {

namespace {

constexpr char kMachineRootName[] = "HKEY_LOCAL_MACHINE\\";

class CLines {
public:
    void Add(int depth, const CString& text)
    {
        m_text.append(static_cast<size_t>(depth) * 2, ' ');
        m_text += text;
        m_text += "\n";
    }
    const CString& Text() const { return m_text; }

private:
    CString m_text;
};

CString Quoted(const CString& text)
{
    return "\"" + text + "\"";
}

CString QuotedList(const vt::CStringArray& items)
{
    CString text;
    for (const CString& item : items)
        text += (text.empty() ? "" : ", ") + Quoted(item);
    return text;
}

// unused: generation 3 never reads it. missing: what the checks take when it
// cannot be read.
CString Legacy(const vt::CLegacyValue& value, bool unused, const char* missing = "")
{
    CString text;
    if (value.found)
        text = Quoted(value.value) + " in " + kMachineRootName + value.key;
    else if (!value.key.empty())
        text = CString("unreadable in ") + kMachineRootName + value.key + missing;
    else
        text = CString("not registered") + missing;
    return unused ? text + " (not read for generation 3)" : text;
}

void AddControl(CLines& out, const CControlReport& control)
{
    out.Add(0, "control");
    out.Add(1, "Reboot: " + std::to_string(control.reboot));
    CString library = "DllName: " + Quoted(control.dllName);
    if (control.libraryPath.empty())
        library += ", nothing is loaded";
    else
        library += ", loaded from " + control.libraryPath +
                   (control.libraryFound ? " (present)" : " (missing)");
    out.Add(1, library);
    CString letter = "VersionAddChar: ";
    if (control.versionAddChar.empty())
        letter += "none";
    else if (control.letter == '\0')
        letter += Quoted(control.versionAddChar) + ", no letter";
    else
        letter += Quoted(control.versionAddChar) + ", appends " + CString(1, control.letter);
    out.Add(1, letter);
}

void AddProduct(CLines& out, const CMachineReport& machine)
{
    const vt::CInstalledVersions& installed = machine.installed;
    if (installed.generation == 0) {
        out.Add(1, "product: none installed (no version key of generation 1, 2 or 3)");
        return;
    }
    out.Add(1, "product: generation " + std::to_string(installed.generation) + ", key " +
                   kMachineRootName + installed.key);
    out.Add(1, "installed versions: " +
                   (installed.versions.empty() ? CString("none readable")
                                               : QuotedList(installed.versions)));
    if (installed.versions.size() != 1) {
        out.Add(1, "compared version: none (" + std::to_string(installed.versions.size()) +
                       " installed versions, exactly one is needed)");
    } else {
        CString line = "compared version: " + Quoted(machine.compared.version) + ", from " +
                       machine.compared.source;
        if (!machine.compared.aboutPath.empty())
            line += " (" + machine.compared.aboutPath + ")";
        out.Add(1, line);
    }
}

void AddMachine(CLines& out, const CMachineReport& machine)
{
    out.Add(0, "machine");
    out.Add(1, "Windows: code " + std::to_string(machine.winVer) + " (" +
                   (machine.winName.empty() ? CString("not named") : machine.winName) +
                   "), NT platform: " + (machine.ntPlatform ? "yes" : "no"));
    AddProduct(out, machine);
    if (!machine.productFolder.empty())
        out.Add(1, "product folder: " + machine.productFolder);
    else if (machine.productFolderLength > 0)
        out.Add(1, "product folder: too long (" + std::to_string(machine.productFolderLength) +
                       " characters)");
    else
        out.Add(1, "product folder: none");
    const bool generation3 = machine.installed.generation == 3;
    out.Add(1, "legacy model (ModelName, for MDL): " + Legacy(machine.legacyModelName, generation3));
    out.Add(1, "legacy model (Model Key, for Model): " + Legacy(machine.legacyModelKey, generation3));
    out.Add(1, "legacy port type: " +
                   Legacy(machine.legacyPortType, generation3, ", taken as \"LPT\""));
    if (!machine.devicesKeyFound) {
        out.Add(1, "registered devices: no device registry");
        return;
    }
    out.Add(1, "registered devices: " + std::to_string(machine.devices.size()));
    for (const vt::CRegisteredDevice& device : machine.devices)
        out.Add(2, Quoted(device.name) + ": MDL " + Quoted(device.mdl) + ", Port " +
                       Quoted(device.port));
}

void AddFile(CLines& out, const vt::CFilePlan& file)
{
    out.Add(2, "file " + Quoted(file.item));
    if (!file.source.empty())
        out.Add(3, "source: " + file.source +
                       (file.sourceFound ? " (present, " + std::to_string(file.sourceSize) + " bytes)"
                                         : CString(" (missing)")));
    if (!file.target.empty())
        out.Add(3, "target: " + file.target + (file.targetFound ? " (present)" : " (new)"));
    if (file.folderState == vt::FolderState::WillBeMade)
        out.Add(3, "folder: made before the copy");
    else if (file.folderState == vt::FolderState::CannotBeMade)
        out.Add(3, "folder: cannot be made (its parent is missing, or a file has its name): the "
                   "copy fails");
    if (!file.staging.empty())
        out.Add(3, "staging: " + file.staging);
    if (!file.target.empty())
        out.Add(3, CString("replaced: ") + MechanismText(file.mechanism));
    if (!file.problem.empty())
        out.Add(3, "problem: " + file.problem);
}

void AddSection(CLines& out, const vt::CSectionPlan& plan)
{
    const CString where = "[" + plan.section + "]";
    if (!plan.fits) {
        out.Add(1, where + " skipped: " + plan.whySkipped);
        return;
    }
    out.Add(1, where + " applies");
    out.Add(2, "destination: " + (plan.destinationFound ? plan.destination : CString("not found")));
    for (const CString& note : plan.destinationNotes)
        out.Add(3, note);
    for (const vt::CFilePlan& file : plan.files)
        AddFile(out, file);
    if (plan.destinationFound && plan.files.empty())
        out.Add(2, "no files");
    out.Add(2, plan.CanSucceed() ? "would succeed" : "would fail");
}

const char* ResultMeaning(int result)
{
    switch (result) {
    case vt::kNothingApplied: return "nothing applies";
    case vt::kAllApplied: return "every section that applies would succeed";
    default: return "a section would fail";
    }
}

} // namespace

vt::CString RenderText(const CCheckReport& report)
{
    CLines out;
    out.Add(0, "Vtcheck: " + report.controlFile);
    if (!report.readable) {
        out.Add(0, "cannot read the control file: " + report.error);
        out.Add(0, "exit code: " + std::to_string(report.ExitCode()));
        return out.Text();
    }
    AddControl(out, report.control);
    AddMachine(out, report.machine);
    out.Add(0, "sections");
    for (const vt::CSectionPlan& plan : report.sections)
        AddSection(out, plan);
    out.Add(1, "[" + report.endsAt + "] ends the list: no Method");
    out.Add(0, "result: " + std::to_string(report.result) + " (" + ResultMeaning(report.result) +
                   "), restart flag " + std::to_string(report.restartFlag));
    if (report.warnings.empty()) {
        out.Add(0, "warnings: none");
    } else {
        out.Add(0, "warnings: " + std::to_string(report.warnings.size()));
        for (const CWarning& warning : report.warnings)
            out.Add(1, CString(WarningKindName(warning.kind)) + ": " + warning.text);
    }
    out.Add(0, "exit code: " + std::to_string(report.ExitCode()));
    return out.Text();
}

} // namespace vtcheck
