#include "program/win32_host.h"

#include <utility>

#include "common/wincode.h"
#include "platform/files.h"
#include "platform/input_queue.h"
#include "platform/registry.h"
#include "platform/window_station.h"

namespace vt {

namespace {

constexpr char kMutexName[] = "VTSeriesUpdtProg";
// The same name where every session sees it; NT 4.0 and the 95 family know no
// such namespace (and a '\\' in a name is refused there).
constexpr char kGlobalMutexName[] = "Global\\VTSeriesUpdtProg";
constexpr char kExportName[] = "SetUpdateFiles";
constexpr int kTextSize = 1024;

typedef int(WINAPI* SetUpdateFilesFn)(const char*, const char*, int*);

} // namespace

bool CWin32Host::AcquireSingleInstance()
{
    CKernelHandle mutex(CreateMutexA(nullptr, TRUE, kMutexName));
    if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS)
        return false;
    if (IsNtVersionAtLeast(5, 0)) {
        CKernelHandle global(CreateMutexA(nullptr, TRUE, kGlobalMutexName));
        if (!global || GetLastError() == ERROR_ALREADY_EXISTS)
            return false;
        m_globalMutex = std::move(global);
    }
    m_instanceMutex = std::move(mutex);
    return true;
}

bool CWin32Host::ScreenVisible()
{
    return vt::ScreenVisible();
}

bool CWin32Host::IsNtPlatform()
{
    return vt::IsNtPlatform();
}

std::string CWin32Host::LoadText(UINT id)
{
    char text[kTextSize];
    const int n = LoadStringA(m_instance, id, text, kTextSize);
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

bool CWin32Host::GetProgramPath(char* buffer, DWORD size)
{
    return GetModulePath(nullptr, buffer, size);
}

bool CWin32Host::CanWriteMachineSettings()
{
    return OpenRegKey(HKEY_LOCAL_MACHINE, "SYSTEM", KEY_WRITE).IsValid();
}

int CWin32Host::CallUpdateLibrary(const char* libraryPath, const char* controlFile,
                                  const char* title, int* restartFlag, bool* called)
{
    *called = false;
    CLibrary library(LoadLibraryA(libraryPath));
    if (!library)
        return 0;
    FARPROC address = GetProcAddress(library.Get(), kExportName);
    if (address == nullptr)
        return 0;
    *called = true;
    // The export is known by name only; its signature is fixed by the library's contract.
    auto setUpdateFiles = reinterpret_cast<SetUpdateFilesFn>(reinterpret_cast<void (*)()>(address));
    return setUpdateFiles(controlFile, title, restartFlag);
}

int CWin32Host::ShowMessage(const char* text, const char* caption, UINT style)
{
    // Only what the user does once the box is shown answers it: keys typed
    // ahead while the files were copied would otherwise answer it at once,
    // the restart question included.
    DiscardQueuedInput();
    return MessageBoxA(nullptr, text, caption, style);
}

bool CWin32Host::EnableShutdownPrivilege()
{
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw))
        return false;
    CKernelHandle token(raw);
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid))
        return false;
    // The call succeeds even when the privilege is not granted; only the error says so.
    const BOOL adjusted =
        AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr);
    return adjusted && GetLastError() == ERROR_SUCCESS;
}

bool CWin32Host::RequestRestart()
{
    return ExitWindowsEx(EWX_REBOOT, 0) != FALSE;
}

} // namespace vt
