#include <windows.h>

#include "program/command_line.h"
#include "program/updater_program.h"
#include "program/win32_host.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int)
{
    vt::CWin32Host host(instance);
    vt::CUpdaterProgram program(host);
    return program.Run(vt::ParseRunSwitches(arguments));
}
