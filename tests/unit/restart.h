// The systems a run is told it runs on, and what a start of the system does
// with the work an update left for it: for the tests that run an update, restart,
// and run again.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/profile.h"
#include "platform/registry.h"

namespace vt_test {

inline BOOL WINAPI Windows98(OSVERSIONINFOA* record)
{
    record->dwMajorVersion = 4;
    record->dwMinorVersion = 10;
    record->dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    return TRUE;
}

inline BOOL WINAPI WindowsXp(OSVERSIONINFOA* record)
{
    record->dwMajorVersion = 5;
    record->dwMinorVersion = 1;
    record->dwPlatformId = VER_PLATFORM_WIN32_NT;
    return TRUE;
}

constexpr char kSessionManager[] = "System\\CurrentControlSet\\Control\\Session Manager";

// The texts of a REG_MULTI_SZ value through the ANSI functions, empty ones
// inside the list included: read apart from the updater's own reading, so that
// the tests see the value as the system's own tools see it.
inline bool ReadRegMultiText(HKEY key, const char* name, std::vector<std::string>& items)
{
    items.clear();
    DWORD bytes = 0;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS)
        return false;
    // Two zeros more than asked for end the last text even when the data do not.
    std::vector<char> data(static_cast<size_t>(bytes) + 2, '\0');
    DWORD size = bytes;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
        return false;
    const size_t end = size < bytes ? size : bytes;
    for (size_t at = 0; at < end;) {
        items.emplace_back(&data[at]);
        at += items.back().size() + 1;
    }
    while (!items.empty() && items.back().empty())
        items.pop_back();
    return true;
}

// What a start of the system does before any program runs: the delayed moves
// of the NT family, then the [Rename] lines of Wininit.ini.
inline void Restart(const std::string& windowsDir)
{
    if (vt::CRegKey session = vt::OpenRegKey(HKEY_LOCAL_MACHINE, kSessionManager, KEY_ALL_ACCESS)) {
        std::vector<std::string> operations;
        ReadRegMultiText(session.Get(), "PendingFileRenameOperations", operations);
        // A deletion last has its empty target read as no text at all.
        for (size_t i = 0; i < operations.size(); i += 2) {
            std::string from = operations[i].substr(4);  // \??\ in front
            std::string to = i + 1 < operations.size() ? operations[i + 1] : std::string();
            if (to.empty()) {
                DeleteFileA(from.c_str());
                continue;
            }
            to = to.substr(to[0] == '!' ? 5 : 4);
            MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
        }
        RegDeleteValueA(session.Get(), "PendingFileRenameOperations");
    }
    const std::string wininit = windowsDir + "\\Wininit.ini";
    for (const auto& line : vt::ReadProfileSection(wininit.c_str(), "Rename")) {
        if (_stricmp(line.first.c_str(), "NUL") == 0)
            DeleteFileA(line.second.c_str());
        else
            MoveFileExA(line.second.c_str(), line.first.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    DeleteFileA(wininit.c_str());
}

} // namespace vt_test
