// The Windows version code: one small integer classifying the running Windows.
// Bit 0x10 marks the NT family; 0 is any version not named below.
#pragma once

#include <windows.h>

namespace vt {

enum WindowsVersionCode : int {
    kWinUnknown = 0,
    kWin95 = 1,
    kWin98 = 2,
    kWinMe = 3,
    kWinNtFamily = 0x10,
    kWinNt4 = 0x11,
    kWin2000 = 0x12,
    kWinXp = 0x13,
};

// Fills the record whose dwOSVersionInfoSize the caller set (the extended or the
// plain size); FALSE when the system refuses it. GetVersionExA in the binaries; a
// test supplies systems that Wine cannot show.
typedef BOOL(WINAPI* VersionQuery)(OSVERSIONINFOA* record);

int GetWindowsVersionCode();
int GetWindowsVersionCode(VersionQuery query);

// True on any NT-family system, including those the code does not name
// (5.2 and later give code 0). Decides what depends on the platform itself:
// rights, privileges and how files are renamed at restart.
bool IsNtPlatform();
bool IsNtPlatform(VersionQuery query);

// True on an NT-family system of at least that version (2000 is 5.0).
bool IsNtVersionAtLeast(DWORD major, DWORD minor);

// The name an OS list uses for a code ("95", "98", "ME", "NT", "2K", "XP"), or
// null for codes without one (0 and 16).
const char* WindowsVersionName(int code);

} // namespace vt
