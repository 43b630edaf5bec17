// The least stand-in for an application framework that the two binaries need:
// an application object whose start-up hook runs the program, and text types.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vt {

using CString = std::string;
using CStringArray = std::vector<std::string>;

class CWinApp {
public:
    CWinApp() = default;
    virtual ~CWinApp() = default;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The program's start-up hook. Its false result ends the program without a
    // main window or a message loop.
    virtual bool InitInstance() { return false; }

    // Kept for the start-up order of the run. Every system this runs on draws
    // dialogs and boxes in three dimensions already, so there is nothing to switch on.
    void Enable3dControls() {}
};

} // namespace vt
