// Warnings about the control file as a whole: its [Control] settings, the run
// record and the room the copies need.
#include <string>
#include <vector>

#include "common/quote.h"
#include "common/run_log.h"
#include "engine/tell/outcome_text.h"
#include "tools/vtcheck/report/warning_checks.h"

namespace vtcheck {

// Adds at most one warning about the library and one about the version letter. The empty path is
// tested first, because the second message prints the path.
void CheckControlSettings(const CControlReport& control, CWarningList& list)
{
    if (control.settings.libraryPath.empty())
        list.Add(WarningKind::Library, "",
                 "DllName " + vt::Quote(control.settings.dllName) + " gives no library to load: the updater "
                 "tells the user there is nothing to update");
    else if (!control.libraryFound)
        list.Add(WarningKind::Library, "",
                 "DllName " + vt::Quote(control.settings.dllName) + ": " + control.settings.libraryPath +
                     " is not there: the updater tells the user there is nothing to update");
    // A letter of '\0' means none was found. An empty VersionAddChar is not warned about, since
    // nothing was asked for.
    if (!control.settings.versionAddChar.empty() && control.settings.letter == '\0')
        list.Add(WarningKind::VersionAddChar, "",
                 "VersionAddChar " + vt::Quote(control.settings.versionAddChar) +
                     " holds no letter (A-Z, a-z): the build version is never marked");
}

// Adds at most one warning; a control file without a LogFile gets none.
void CheckRecord(const CCheckReport& report, const vt::CRecordGuard& guard, CWarningList& list)
{
    const std::string& record = report.control.settings.logFile;
    if (record.empty())
        return;
    // The guard answers with words for what the path is, or with an empty text when the record may
    // go there. A forbidden path returns early, so it is never tried for writing.
    const std::string what = guard.Forbids(record);
    if (!what.empty()) {
        list.Add(WarningKind::LogFile, "",
                 "LogFile " + record + " is " + what +
                     ": the run record is never written into the update, so there is none");
        return;
    }
    const std::string problem = vt::RecordWriteProblem(record);
    if (!problem.empty())
        list.Add(WarningKind::LogFile, "",
                 "LogFile " + record + ": " + problem + ": the run record is not written");
}

// A volume that is short of room and one whose free space could not be read are told differently:
// only the first says that the run would copy nothing. A volume with enough room adds no warning.
void CheckSpace(const std::vector<vt::CVolumeCost>& volumes, CWarningList& list)
{
    for (const vt::CVolumeCost& volume : volumes) {
        const std::string root = volume.root.empty() ? "the current drive" : volume.root;
        if (volume.Short())
            list.Add(WarningKind::DiskSpace, "",
                     root + ": " + vt::VolumeCostText(volume) + ": the run would copy nothing");
        else if (!volume.spaceRead)
            list.Add(WarningKind::DiskSpace, "", root + ": " + vt::VolumeCostText(volume));
    }
}

} // namespace vtcheck
