#include "common/wincode.h"

#include <cstring>

namespace vt {

namespace {

BOOL WINAPI SystemVersionQuery(OSVERSIONINFOA* record)
{
    return GetVersionExA(record);
}

int Classify9x(const OSVERSIONINFOA& v)
{
    if (v.dwMajorVersion != 4)
        return kWinUnknown;
    switch (v.dwMinorVersion) {
    case 0: return kWin95;
    case 10: return kWin98;
    case 90: return kWinMe;
    default: return kWinUnknown;
    }
}

} // namespace

int GetWindowsVersionCode()
{
    return GetWindowsVersionCode(SystemVersionQuery);
}

int GetWindowsVersionCode(VersionQuery query)
{
    OSVERSIONINFOEXA ex;
    std::memset(&ex, 0, sizeof ex);
    ex.dwOSVersionInfoSize = sizeof ex;
    if (query(reinterpret_cast<OSVERSIONINFOA*>(&ex))) {
        switch (ex.dwPlatformId) {
        case VER_PLATFORM_WIN32_NT:
            if (ex.dwMajorVersion < 4) return kWinNtFamily;
            if (ex.dwMajorVersion == 4) return kWinNt4;
            if (ex.dwMajorVersion == 5 && ex.dwMinorVersion == 0) return kWin2000;
            if (ex.dwMajorVersion == 5 && ex.dwMinorVersion == 1) return kWinXp;
            return kWinUnknown;
        case VER_PLATFORM_WIN32_WINDOWS:
            return Classify9x(*reinterpret_cast<OSVERSIONINFOA*>(&ex));
        default:
            return kWinUnknown;
        }
    }

    // Systems older than NT 4.0 SP6 refuse the extended record; the plain one
    // cannot tell 2000 or XP apart, so those stay in the NT family without a name.
    OSVERSIONINFOA plain;
    std::memset(&plain, 0, sizeof plain);
    plain.dwOSVersionInfoSize = sizeof plain;
    if (!query(&plain))
        return kWinUnknown;
    switch (plain.dwPlatformId) {
    case VER_PLATFORM_WIN32_NT:
        return plain.dwMajorVersion == 4 ? kWinNt4 : kWinNtFamily;
    case VER_PLATFORM_WIN32_WINDOWS:
        return Classify9x(plain);
    default:
        return kWinUnknown;
    }
}

bool IsNtPlatform()
{
    return IsNtPlatform(SystemVersionQuery);
}

bool IsNtPlatform(VersionQuery query)
{
    OSVERSIONINFOA plain;
    std::memset(&plain, 0, sizeof plain);
    plain.dwOSVersionInfoSize = sizeof plain;
    return query(&plain) && plain.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

bool IsNtVersionAtLeast(DWORD major, DWORD minor)
{
    OSVERSIONINFOA plain;
    std::memset(&plain, 0, sizeof plain);
    plain.dwOSVersionInfoSize = sizeof plain;
    if (!GetVersionExA(&plain) || plain.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return false;
    return plain.dwMajorVersion > major ||
           (plain.dwMajorVersion == major && plain.dwMinorVersion >= minor);
}

const char* WindowsVersionName(int code)
{
    switch (code) {
    case kWin95: return "95";
    case kWin98: return "98";
    case kWinMe: return "ME";
    case kWinNt4: return "NT";
    case kWin2000: return "2K";
    case kWinXp: return "XP";
    default: return nullptr;
    }
}

} // namespace vt
