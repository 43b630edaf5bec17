// One counted run for scripts/bench calls: tests/bench/calls.py starts this
// program once to lay out the files (not counted), then once more for the run
// it counts, under a Wine server that prints each request and, a second time,
// with the relay trace of kernel32.
//
//   vt_calls make FOLDER FILES REBOOT [KIB]
//                                       update\ and installed\ under FOLDER:
//                                       FILES old targets and new sources of
//                                       KIB KiB each (64 unless given), a
//                                       control file with that Reboot; no
//                                       pending restart work, no staging list
//   vt_calls bare FOLDER FILES          a copy beside each target, a move over it
//   vt_calls floor FOLDER FILES         the same, the old content kept under a
//                                       second name first and deleted at the end:
//                                       the least a replacement that can be put
//                                       back must do
//   vt_calls library FOLDER             the library's run of the control file
//
// The last three print nothing but their outcome; each exits 0 when it did
// what it should.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/product_keys.h"
#include "common/restart_names.h"
#include "common/staging_claims.h"
#include "engine/update_run.h"
#include "platform/handles.h"
#include "platform/registry.h"

namespace {

constexpr size_t kDefaultKib = 64;
constexpr char kMachineKey[] = "Software\\VtBench\\Calls";

std::string Name(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "f%04d.bin", i);
    return name;
}

bool WriteWhole(const std::string& path, const std::string& bytes)
{
    const vt::CKernelHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    DWORD written = 0;
    return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) != FALSE &&
           written == bytes.size();
}

// Whatever an earlier counted run left: its files, the staging list, the
// restart's work, so that every run starts from the same machine.
void Clear(const std::string& folder)
{
    for (const char* sub : {"\\update\\", "\\installed\\"}) {
        WIN32_FIND_DATAA data;
        const std::string pattern = folder + sub + "*";
        const vt::CFindHandle find(FindFirstFileA(pattern.c_str(), &data));
        for (bool more = find.IsValid(); more; more = FindNextFileA(find.Get(), &data) != FALSE) {
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                DeleteFileA((folder + sub + data.cFileName).c_str());
        }
    }
    char windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
    if (length > 0 && length < sizeof windows)
        DeleteFileA((std::string(windows, length) + "\\" + vt::kStagingListFileName).c_str());
    if (const vt::CRegKey session =
            vt::OpenRegKey(HKEY_LOCAL_MACHINE, vt::kSessionManagerKey, KEY_ALL_ACCESS)) {
        // Either may be absent: a run that registered nothing left none.
        static_cast<void>(vt::DeleteRegValue(session.Get(), vt::kPendingMovesValue));
        static_cast<void>(vt::DeleteRegValue(session.Get(), vt::kPendingMovesValue2));
    }
}

int Make(const std::string& folder, int files, int reboot, size_t bytes)
{
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\update").c_str(), nullptr);
    CreateDirectoryA((folder + "\\installed").c_str(), nullptr);
    Clear(folder);
    const std::string old(bytes, 'o');
    for (int i = 0; i < files; ++i) {
        // New bytes of each file's own that do not compress, so that an
        // installer that packs them (and keeps one copy of equal files)
        // carries and unpacks as many bytes as it writes. The first is 'n'.
        std::string fresh(bytes, 'n');
        unsigned state = static_cast<unsigned>(i) + 1;
        for (size_t at = 1; at < fresh.size(); ++at) {
            state = state * 1103515245u + 12345u;
            fresh[at] = static_cast<char>(state >> 24);
        }
        if (!WriteWhole(folder + "\\update\\" + Name(i), fresh) ||
            !WriteWhole(folder + "\\installed\\" + Name(i), old))
            return 1;
    }
    // A File list is read into 4,095 characters: a section for every 200
    // files. An empty run reads a section that applies nowhere: everything a
    // run does but for its files.
    std::string control = "[Control]\r\nReboot=" + std::to_string(reboot) + "\r\n";
    constexpr int kPerSection = 200;
    for (int first = 0, section = 1; first < files || section == 1; first += kPerSection) {
        std::string items;
        for (int i = first; i < files && i < first + kPerSection; ++i)
            items += (i > first ? "," : "") + Name(i);
        control += "[" + std::to_string(section++) + "]\r\nMethod=path\r\npath=" + folder +
                   "\\installed\r\nOS=ALL\r\nAvailableVer=" + (files == 0 ? "9*" : "3.1*") +
                   "\r\nFile=" + (files == 0 ? std::string("none.bin") : items) + "\r\n";
        if (files == 0)
            break;
    }
    HKEY created = nullptr;
    const LONG status =
        RegCreateKeyExA(HKEY_CURRENT_USER,
                        (std::string(kMachineKey) + "\\" + vt::kGen2VersionKey).c_str(), 0, nullptr,
                        0, KEY_ALL_ACCESS, nullptr, &created, nullptr);
    const vt::CRegKey version(status == ERROR_SUCCESS ? created : nullptr);
    if (!version || !vt::WriteRegDefaultText(version.Get(), "3.10"))
        return 1;
    return WriteWhole(folder + "\\update\\Vtrefresh.ini", control) ? 0 : 1;
}

int Loop(const std::string& folder, int files, bool keep)
{
    bool ok = true;
    const std::string from = folder + "\\update\\";
    const std::string to = folder + "\\installed\\";
    for (int i = 0; i < files; ++i) {
        const std::string staging = to + "0_" + Name(i);
        const std::string target = to + Name(i);
        ok = CopyFileA((from + Name(i)).c_str(), staging.c_str(), TRUE) != FALSE && ok;
        if (keep)
            ok = CreateHardLinkA((to + "1_" + Name(i)).c_str(), target.c_str(), nullptr) != FALSE &&
                 ok;
        ok = MoveFileExA(staging.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE && ok;
    }
    for (int i = 0; keep && i < files; ++i)
        ok = DeleteFileA((to + "1_" + Name(i)).c_str()) != FALSE && ok;
    return ok ? 0 : 1;
}

int Library(const std::string& folder)
{
    const vt::CRegKey root = vt::OpenRegKey(HKEY_CURRENT_USER, kMachineKey, KEY_ALL_ACCESS);
    if (!root)
        return 1;
    vt::CRunEnvironment environment;
    environment.machineRoot = root.Get();
    int restart = 0;
    const int result = vt::CUpdateLibrary(environment)
                           .SetUpdateFiles((folder + "\\update\\Vtrefresh.ini").c_str(), "calls",
                                           &restart);
    std::printf("result %d, restart %d\n", result, restart);
    return result == vt::kAllApplied || result == vt::kNothingApplied ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "make") == 0)
        return Make(argv[2], std::atoi(argv[3]), std::atoi(argv[4]),
                    1024 * (argc >= 6 ? std::strtoul(argv[5], nullptr, 10) : kDefaultKib));
    if (argc >= 4 && std::strcmp(argv[1], "bare") == 0)
        return Loop(argv[2], std::atoi(argv[3]), false);
    if (argc >= 4 && std::strcmp(argv[1], "floor") == 0)
        return Loop(argv[2], std::atoi(argv[3]), true);
    if (argc >= 3 && std::strcmp(argv[1], "library") == 0)
        return Library(argv[2]);
    std::fputs("usage: vt_calls make FOLDER FILES REBOOT [KIB] | bare|floor FOLDER FILES | library "
               "FOLDER\n",
               stderr);
    return 2;
}
