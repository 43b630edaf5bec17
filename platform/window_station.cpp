#include "platform/window_station.h"

#include <windows.h>

#include "platform/system_function.h"

namespace vt {

namespace {

typedef HWINSTA(WINAPI* GetProcessWindowStationFn)();
typedef BOOL(WINAPI* GetUserObjectInformationFn)(HANDLE, int, PVOID, DWORD, LPDWORD);

} // namespace

bool ScreenVisible()
{
    // Looked up, not imported: the 95 family's user32 lacks them, and the
    // program must still start there.
    auto getStation =
        SystemFunction<GetProcessWindowStationFn>("user32.dll", "GetProcessWindowStation");
    auto getInformation =
        SystemFunction<GetUserObjectInformationFn>("user32.dll", "GetUserObjectInformationA");
    if (getStation == nullptr || getInformation == nullptr)
        return true;
    // The station is the process's own: it is not closed.
    HWINSTA station = getStation();
    USEROBJECTFLAGS flags = {};
    DWORD needed = 0;
    if (station == nullptr || !getInformation(station, UOI_FLAGS, &flags, sizeof flags, &needed))
        return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

} // namespace vt
