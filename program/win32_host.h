// The updater's host on a real system.
#pragma once

#include "platform/handles.h"
#include "program/host.h"

namespace vt {

class CWin32Host : public IUpdaterHost {
public:
    explicit CWin32Host(HINSTANCE instance) : m_instance(instance) {}

    bool AcquireSingleInstance() override;
    bool ScreenVisible() override;
    bool IsNtPlatform() override;
    std::string LoadText(UINT id) override;
    bool GetProgramPath(char* buffer, DWORD size) override;
    bool CanWriteMachineSettings() override;
    int CallUpdateLibrary(const char* libraryPath, const char* controlFile, const char* title,
                          int* restartFlag, bool* called) override;
    int ShowMessage(const char* text, const char* caption, UINT style) override;
    bool EnableShutdownPrivilege() override;
    bool RequestRestart() override;

private:
    HINSTANCE m_instance;
    // Held until the process ends, so that a second copy sees it.
    CKernelHandle m_instanceMutex;
    CKernelHandle m_globalMutex;
};

} // namespace vt
