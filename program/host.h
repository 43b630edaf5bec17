// Everything the updater's run asks of the system that a person sees or that
// changes the machine's state: boxes, rights, the library call and the restart.
// The program uses CWin32Host; tests script the answers.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vt {

class IUpdaterHost {
public:
    virtual ~IUpdaterHost() = default;

    // Creates the named mutex, owned by this process for the rest of its life
    // (on 2000 and later in the global namespace too, so that a run in another
    // session, such as a service's, counts). False when it cannot be created or
    // another copy already holds it.
    virtual bool AcquireSingleInstance() = 0;

    // False when no one can see this process's windows: its window station is
    // not the visible one, as for a service or SYSTEM in session 0.
    virtual bool ScreenVisible() = 0;

    // True on every NT-family system.
    virtual bool IsNtPlatform() = 0;

    // A text of the program's string table (empty when absent).
    virtual std::string LoadText(UINT id) = 0;

    // The full path of the program's file; false when it does not fit.
    virtual bool GetProgramPath(char* buffer, DWORD size) = 0;

    // The right to change machine-wide settings (HKEY_LOCAL_MACHINE\SYSTEM opens for
    // writing). Nothing is written.
    virtual bool CanWriteMachineSettings() = 0;

    // Loads the library, calls its SetUpdateFiles once and frees it again before
    // returning. The call's result, or 0 with *called false when the library or
    // its export is missing.
    virtual int CallUpdateLibrary(const char* libraryPath, const char* controlFile,
                                  const char* title, int* restartFlag, bool* called) = 0;

    // A message box without owner, answered only by what the user does once it is
    // shown (input typed ahead is discarded); returns the button pressed, 0 when
    // it could not be shown.
    virtual int ShowMessage(const char* text, const char* caption, UINT style) = 0;

    // Enables the shutdown privilege of this process; false when the token cannot
    // be opened or the privilege is not granted.
    virtual bool EnableShutdownPrivilege() = 0;

    // Asks Windows to restart; false when the request is refused.
    virtual bool RequestRestart() = 0;
};

} // namespace vt
