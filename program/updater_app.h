// The updater program: one run in its start-up hook, then it ends.
#pragma once

#include "platform/app.h"
#include "program/host.h"

namespace vt {

class CUpdaterApp : public CWinApp {
public:
    explicit CUpdaterApp(IUpdaterHost& host) : m_host(host) {}

    // The whole run: control file, library call, outcome boxes, version letter and
    // restart. Always false, so the program ends when the run is over.
    bool InitInstance() override;

    // The restart dialog after an update that waits for a restart.
    void RestartWindows(bool ntFlag);

    // Caption of every box of the run.
    CString m_strTitle;

private:
    int ShowText(UINT id, UINT style);

    IUpdaterHost& m_host;
};

} // namespace vt
