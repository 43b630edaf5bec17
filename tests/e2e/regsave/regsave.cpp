// Writes the whole registry of the running Wine prefix to two files, so that
// the end-to-end tests can tell whether a program changed any of it.
//
//   regsave.exe MACHINE_FILE USERS_FILE
//
// Saves HKEY_LOCAL_MACHINE to MACHINE_FILE and HKEY_USERS (every user's
// HKEY_CURRENT_USER among them) to USERS_FILE; neither file may exist yet.
// Wine's server writes each hive in its own text form in one request, where an
// export by regedit asks for every key and value in turn and takes seconds.
// Exit code 0 when both are written, else 1 with the reason on standard error.
#include <windows.h>

#include <cstdio>

namespace {

// Saving a hive needs the backup privilege, which an administrator holds but
// has not enabled.
bool EnableBackupPrivilege()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool enabled = LookupPrivilegeValueA(nullptr, "SeBackupPrivilege", &privileges.Privileges[0].Luid)
        && AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr)
        && GetLastError() == ERROR_SUCCESS;   // not ERROR_NOT_ALL_ASSIGNED
    CloseHandle(token);
    return enabled;
}

bool Save(HKEY hive, const char* name, const char* path)
{
    LONG error = RegSaveKeyA(hive, path, nullptr);
    if (error == ERROR_SUCCESS)
        return true;
    std::fprintf(stderr, "regsave: cannot save %s to %s: error %ld\n", name, path, error);
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: regsave.exe MACHINE_FILE USERS_FILE\n");
        return 2;
    }
    if (!EnableBackupPrivilege()) {
        std::fprintf(stderr, "regsave: cannot enable the backup privilege: error %lu\n", GetLastError());
        return 1;
    }
    bool saved = Save(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", argv[1]);
    saved = Save(HKEY_USERS, "HKEY_USERS", argv[2]) && saved;
    return saved ? 0 : 1;
}
