#include <windows.h>

#include "program/updater_app.h"
#include "program/win32_host.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    vt::CWin32Host host(instance);
    vt::CUpdaterApp app(host);
    app.InitInstance();
    return 0;
}
