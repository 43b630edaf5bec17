// What one update run knows before it reads any entry section. Built once when
// the library is called, then only read.
#pragma once

#include <windows.h>

#include <optional>
#include <functional>
#include <string>

#include "common/control_reader.h"
#include "common/program_switches.h"
#include "common/wincode.h"
#include "platform/fs_redirection.h"
#include "platform/machine_reads.h"
#include "platform/mbcs.h"
#include "platform/progress_display.h"

namespace vt {

// A wait of the given milliseconds, as Sleep waits; a test counts them instead.
using PauseFor = std::function<void(DWORD)>;

// What the machine is to the library. The shipped library takes the real one;
// a test puts a scratch registry key or another system in its place.
//
// Where the seam stops: these always read the real system, whatever the
// environment says, because they name what the system itself will do or where
// it keeps things:
// - the folders of %WINDIR% and %WINSYSDIR% in a destination, a registry
//   value a destination reads, and the disk, which plans read through the
//   context's machine reads (the real machine's, unless a diagnosis of
//   machines described in memory names another);
// - the delayed moves pending for the next restart, under the real
//   HKEY_LOCAL_MACHINE (engine/restart/delayed_moves.cpp), read there by the
//   sweep and the plans, and written there when a replacement made now takes
//   back an earlier one's (CPendingMoves, engine/act/pending_moves.cpp);
// - %WINDIR% and %TEMP% at the head of [Control] LogFile (common/run_log.cpp);
// - the program's own folder, where a bare control-file name is first looked for
//   (CUpdateLibrary, engine/update_run.cpp).
struct CRunEnvironment {
    HKEY machineRoot = HKEY_LOCAL_MACHINE;
    VersionQuery versionQuery = nullptr;  // null: the system's own
    UINT codePage = CP_ACP;
    std::string windowsDir;  // empty: the system's own (Wininit.ini and the staging record)
    ProgressDisplayMaker progressDisplay;  // empty: the progress window
    TickClock clock;                       // empty: GetTickCount
    std::optional<CFsRedirection> redirection;  // unset: the process's own
    PauseFor pause;                        // empty: Sleep
    std::optional<UndoAsk> undoAsk;        // unset: what the program handed over
};

struct CRunContext {
    int winVer = 0;           // the Windows version code
    bool ntPlatform = false;  // every NT-family system, named by the code or not
    int reboot = 1;           // [Control] Reboot
    // What the program asks besides the update: /undo, /keepundo, /dropundo.
    UndoAsk undoAsk = UndoAsk::None;
    // [Control] Undo is set, or /keepundo asks: the run keeps an undo set.
    bool undoAsked = false;
    std::string controlFile;  // full path
    // Every value of the control file is read through this one reader.
    CControlReader control{std::string()};
    std::string controlDir;   // its folder, without a trailing '\'
    HKEY machineRoot = HKEY_LOCAL_MACHINE;
    CCharRules rules;
    std::string windowsDir;  // the Windows folder; empty when it cannot be had
    // Where the process's paths really lead: a plan names files by it, since a
    // move at the restart is carried out outside the process's redirection.
    CFsRedirection redirection;
    PauseFor pause;          // empty: Sleep
    // What plans read of the machine: this one, unless a diagnosis of machines
    // described in memory puts one of those here (it outlives the context).
    const IMachineReads* machineReads = nullptr;
    // The run's sweep of the staging list has been made: the work pending for
    // the restart is as it left it. Until then (and always for Vtcheck) plans
    // see it as the sweep will leave it.
    bool swept = false;
};

inline const IMachineReads& MachineReads(const CRunContext& context)
{
    return context.machineReads != nullptr ? *context.machineReads : RealMachine();
}

// name in the Windows folder; empty when there is no Windows folder or the path
// would be longer than 259 characters.
std::string WindowsFile(const CRunContext& context, const char* name);

// The context of a run of controlFile: a full path, or a bare name looked for in
// defaultDir. False when the path is null or longer than 4095 characters: a path
// cut short would name another file.
bool MakeRunContext(const char* controlFile, const std::string& defaultDir,
                    const CRunEnvironment& environment, CRunContext& context);

} // namespace vt
