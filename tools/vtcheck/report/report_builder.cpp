#include "tools/vtcheck/report/report_builder.h"

#include <string>
#include <utility>

#include "common/control_file.h"
#include "common/library_path.h"
#include "common/control_reader.h"
#include "engine/control/entry_section.h"
#include "engine/control/hash_list.h"
#include "engine/decide/replaced_again.h"
#include "engine/decide/undo_keep.h"
#include "engine/decide/planned_run.h"
#include "engine/decide/run_decision.h"
#include "engine/decide/section_plan.h"
#include "engine/decide/source_hashes.h"
#include "engine/machine/machine_description.h"
#include "engine/machine/machine_facts.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/system_error.h"
#include "tools/vtcheck/report/warnings.h"

namespace vtcheck {

bool OpenControlFile(const char* controlFile, const vt::CRunEnvironment& environment,
                     vt::CRunContext& context, CCheckReport& report)
{
    report.controlFile = controlFile != nullptr ? controlFile : "";
    report.readable = false;
    char full[vt::kControlPathSize];
    char* filePart = nullptr;
    const DWORD n =
        GetFullPathNameA(report.controlFile.c_str(), vt::kControlPathSize, full, &filePart);
    if (n >= vt::kControlPathSize) {
        report.error = "the path cannot be made a full path of fewer than 4096 characters";
        return false;
    }
    if (n == 0) {
        // The limit that bites first is the system's own for ANSI paths.
        const DWORD error = GetLastError();
        report.error = "the path cannot be made a full path (error " + std::to_string(error) + ": " +
                       vt::SystemErrorText(error) + ")";
        if (report.controlFile.size() >= MAX_PATH)
            report.error += ": it has " + std::to_string(report.controlFile.size()) +
                            " characters, and the system's ANSI functions take paths of fewer "
                            "than 260";
        return false;
    }
    report.controlFile = full;
    // The profile functions read a missing or locked file as an empty one, which
    // would look like a control file that applies nothing.
    vt::CKernelHandle file(CreateFileA(full, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        report.error = "the file cannot be opened (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    if (!vt::MakeRunContext(full, "", environment, context)) {
        report.error = "the library refuses the path";
        return false;
    }
    report.controlFile = context.controlFile;
    report.readable = true;
    return true;
}

void BuildReport(const vt::CRunContext& context, CCheckReport& report)
{
    const vt::CControlReader& control = context.control;
    // The program's folder is the control file's: any name there will do.
    report.control.settings =
        vt::ReadControlSettings(control, context.controlFile.c_str(), context.rules);
    const std::string& library = report.control.settings.libraryPath;
    report.control.libraryFound =
        !library.empty() &&
        vt::PathExists(vt::LibraryFileLoaded(library, context.rules).c_str());
    const vt::CMachineFacts machine = vt::ReadMachineFacts(context.machineRoot);
    report.machine = vt::DescribeMachine(context, machine);
    report.sweep = vt::PlanSweep(context);
    // Planned as the run plans them: each on the disk the sections before it
    // leave, through a machine that keeps what the plans read of the registry.
    const CRecordedReads reads(vt::MachineReads(context));
    vt::CRunContext recording = context;
    recording.machineReads = &reads;
    vt::CRunPlanner planner(recording, machine);
    report.endsAt = control.VisitEntrySections([&](const std::string& section) {
        const vt::CEntrySection entry = vt::ReadEntrySection(control, section, context.rules);
        report.sections.Add(planner.Plan(entry, control));
    });
    report.planReads = reads.RegistryReads();
    vt::MarkReplacedAgain(report.sections, context.rules);
    report.keptSet = vt::PlanKeptSet(report.sections, context);
    // The sources checked as the run checks them before its first copy.
    const vt::CHashList hashes = vt::ReadHashList(control, context.rules);
    vt::CSourceHashes read(context.rules);
    // What the run decides on these plans, by the run's own function.
    vt::CPlannedRun planned =
        vt::DecidePlans(report.sections, context, hashes, read, vt::Room::Costed);
    report.volumes = std::move(planned.volumes);
    const vt::CRunDecision& decision = planned.decision;
    report.hashesFail = !planned.sourcesPass;
    report.stop = decision.stop;
    report.outcomes = decision.outcomes;
    report.result = decision.result;
    report.restartFlag = decision.restartFlag;
    report.warnings = FindWarnings(control, context, machine, report);
}

} // namespace vtcheck
