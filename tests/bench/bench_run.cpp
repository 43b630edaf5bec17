// Prints how long the library takes, as figures only (nothing passes or fails):
// - over control files of 1,000 and 10,000 hostile sections (most never apply, so
//   every check is read; some fit but their destination refers to itself), and
//   how the time per section grows;
// - replacing N files at once (Reboot 0) against a bare loop that does only
//   what any staged replacement must (one CopyFileA beside each target, one
//   MoveFileExA over it) and the safe floor, the least a replacement that can
//   be put back must do (the same, the old content kept under a second name
//   until the end), taking turns in one run over the same files, each round's
//   ratios from runs back to back;
// - the same with Undo=1, each target's old content kept in an undo set past
//   the run (its record hashes every target and every staging copy);
// - the same with every file's SHA-256 in [Hashes], so that the library hashes
//   each staging copy before it is used (and with the portable SHA-256 code);
// - SHA-256 over 64 MiB, in memory and from a file (the file read from the
//   system's cache after a first pass);
// - Vtcheck --detect over N files already in place: what a distribution tool's
//   detection rule costs each time it asks, against Vtcheck's report alone;
// - Vtcheck --matrix over 1,000 sections of a large update (a few systems, a
//   dozen versions, some devices each) and over the hostile control files.
// Arguments name the parts to run (sections, files, undo, hashes, sha256, renames,
// detect, matrix); none runs all.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/product_keys.h"
#include "engine/update_run.h"
#include "platform/handles.h"
#include "platform/sha256.h"
#include "platform/sha256_ext.h"
#include "tests/unit/fixtures.h"
#include "tests/unit/hostile_control.h"
#include "tools/vtcheck/detection/detect.h"
#include "tools/vtcheck/matrix/matrix.h"
#include "tools/vtcheck/matrix/matrix_output.h"
#include "tools/vtcheck/report/report_builder.h"

namespace {

constexpr int kFiles = 400;
constexpr size_t kFileBytes = 256 * 1024;
constexpr int kRounds = 9;
constexpr size_t kHashBytes = 64 * 1024 * 1024;
constexpr int kHashRounds = 5;

double Seconds()
{
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

int RunLibrary(HKEY machineRoot, const std::string& ini, vt::UndoAsk ask = vt::UndoAsk::None)
{
    vt::CRunEnvironment environment;
    environment.machineRoot = machineRoot;
    environment.undoAsk = ask;
    vt::CUpdateLibrary library(environment);
    int restart = 0;
    return library.SetUpdateFiles(ini.c_str(), "bench", &restart);
}

void Sections(HKEY machineRoot, const vt_test::TempDir& dir)
{
    std::printf("Library over hostile control files\n");
    std::printf("%-10s %12s %12s %12s\n", "sections", "file bytes", "ms", "us/section");
    double perSection[2] = {0, 0};
    int row = 0;
    for (int sections : {1000, 10000}) {
        const std::string text = vt_test::HostileControlFile(sections);
        const std::string ini = dir.Write("u" + std::to_string(sections) + ".ini", text);
        const double start = Seconds();
        const int result = RunLibrary(machineRoot, ini);
        const double ms = 1000.0 * (Seconds() - start);
        perSection[row++] = 1000.0 * ms / sections;
        std::printf("%-10d %12zu %12.1f %12.1f   (result %d)\n", sections, text.size(), ms,
                    1000.0 * ms / sections, result);
    }
    std::printf("growth: time per section at 10,000 / at 1,000 = %.2f (1.00 is linear)\n\n",
                perSection[1] / perSection[0]);
}

std::string Name(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.bin", i);
    return name;
}

// What any staged replacement must do: a copy beside the target, a move over
// it (the bare loop). With keep, the least a replacement that can be put back
// must do (the safe floor): the same, with what each target held kept under a
// second name until the end, then deleted.
bool ReplaceLoop(const std::string& from, const std::string& to, bool keep)
{
    bool ok = true;
    for (int i = 0; i < kFiles; ++i) {
        const std::string source = from + "\\" + Name(i);
        const std::string staging = to + "\\0_" + Name(i);
        const std::string kept = to + "\\1_" + Name(i);
        const std::string target = to + "\\" + Name(i);
        ok = CopyFileA(source.c_str(), staging.c_str(), TRUE) != FALSE &&
             (!keep || CreateHardLinkA(kept.c_str(), target.c_str(), nullptr) != FALSE) &&
             MoveFileExA(staging.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE && ok;
    }
    for (int i = 0; keep && i < kFiles; ++i)
        ok = DeleteFileA((to + "\\1_" + Name(i)).c_str()) != FALSE && ok;
    return ok;
}

// Everything written so far goes to the disk, outside the timed part: without
// it, whoever runs second would also pay for writing back what the first left
// in the cache, at the first call that waits for the disk.
void Settle(const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders) {
        WIN32_FIND_DATAA data;
        vt::CFindHandle find(FindFirstFileA((folder + "\\*").c_str(), &data));
        for (bool more = find.IsValid(); more; more = FindNextFileA(find.Get(), &data) != FALSE) {
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                continue;
            const std::string path = folder + "\\" + data.cFileName;
            vt::CKernelHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (file.IsValid())
                FlushFileBuffers(file.Get());
        }
    }
}

struct Spread {
    double min;
    double median;
    double max;
};

Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

std::string HexOf(const std::string& bytes)
{
    vt::CSha256 hasher;
    hasher.Update(bytes.data(), bytes.size());
    char text[vt::kSha256HexSize];
    return vt::FormatSha256Hex(hasher.Final(), text, sizeof text) ? text : "";
}

// hashed: the control file holds every file's SHA-256 in [Hashes]. undo: it
// has Undo=1, and each round's undo set is removed again after it, untimed.
void Files(HKEY machineRoot, const vt_test::TempDir& dir, bool hashed, bool undo = false)
{
    const std::string prefix = hashed ? "hashed-" : undo ? "undo-" : "";
    const std::string update = dir.Path() + "\\" + prefix + "update";
    const std::string destination = dir.Path() + "\\" + prefix + "installed";
    const std::string content(kFileBytes, 'n');
    const std::string old(kFileBytes, 'o');
    const std::string hash = HexOf(content);
    std::string items;
    std::string hashes = hashed ? "[Hashes]\r\n" : "";
    for (int i = 0; i < kFiles; ++i) {
        dir.Write(prefix + "update\\" + Name(i), content);
        dir.Write(prefix + "installed\\" + Name(i), old);
        items += (i > 0 ? "," : "") + Name(i);
        if (hashed)
            hashes += Name(i) + "=" + hash + "\r\n";
    }
    const std::string control = undo ? "[Control]\r\nReboot=0\r\nUndo=1\r\n" : "[Control]\r\nReboot=0\r\n";
    const std::string ini = dir.Write(prefix + "update\\Vtrefresh.ini",
                                      control + hashes +
                                          "[1]\r\nMethod=path\r\npath=" + destination +
                                          "\r\nOS=ALL\r\nAvailableVer=3.1*\r\nFile=" + items +
                                          "\r\n");
    std::vector<std::string> written = {update, destination};
    char windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
    if (length > 0 && length < sizeof windows)
        written.emplace_back(windows, length);  // where the library keeps its staging list

    // The library's run on the same control file with its section applying
    // nowhere: what a run costs but for its files, taken off each round.
    const std::string empty = dir.Write(prefix + "update\\Empty.ini",
                                        control + hashes +
                                            "[1]\r\nMethod=path\r\npath=" + destination +
                                            "\r\nOS=ALL\r\nAvailableVer=9*\r\nFile=" + items +
                                            "\r\n");

    // The three replace the same files, present with the same sizes, from a
    // disk with nothing left to write; which goes first turns from round to
    // round. A first round, not counted, leaves each with what an earlier
    // update of its own leaves (the library: its list of staging names).
    std::printf("Replacing %d files of %zu KiB at once%s%s, the library (its empty run taken "
                "off), the bare loop and the safe floor in turn, %d rounds after one not "
                "counted\n",
                kFiles, kFileBytes / 1024, hashed ? ", every one hashed in [Hashes]" : "",
                undo ? ", each one's old content kept in an undo set (Undo=1)" : "", kRounds);
    enum { kLibrary, kBare, kFloor, kSides };
    const char* const names[kSides] = {"library", "bare loop", "safe floor"};
    std::vector<double> times[kSides];
    std::vector<double> overBare;
    std::vector<double> overFloor;
    for (int round = 0; round <= kRounds; ++round) {
        double ms[kSides] = {0, 0, 0};
        int result = 0;
        bool ok = true;
        for (int turn = 0; turn < kSides; ++turn) {
            const int side = (round + turn) % kSides;
            Settle(written);
            double start = Seconds();
            if (side == kLibrary) {
                // What the empty run costs is measured just before: the same
                // process, the same cache.
                static_cast<void>(RunLibrary(machineRoot, empty));
                const double emptyMs = 1000.0 * (Seconds() - start);
                Settle(written);
                start = Seconds();
                result = RunLibrary(machineRoot, ini);
                ms[side] = 1000.0 * (Seconds() - start) - emptyMs;
                if (undo && RunLibrary(machineRoot, ini, vt::UndoAsk::Drop) != vt::kAllApplied)
                    result = -1;  // no set was kept, or it could not be removed
            } else {
                ok = ReplaceLoop(update, destination, side == kFloor) && ok;
                ms[side] = 1000.0 * (Seconds() - start);
            }
        }
        if (round == 0)
            continue;
        for (int side = 0; side < kSides; ++side)
            times[side].push_back(ms[side]);
        overBare.push_back(ms[kLibrary] / ms[kBare]);
        overFloor.push_back(ms[kLibrary] / ms[kFloor]);
        std::printf("  round %d (%s first): library %7.1f ms (result %d), bare loop %7.1f ms, "
                    "safe floor %7.1f ms (%s); library / floor %.2f\n",
                    round, names[round % kSides], ms[kLibrary], result, ms[kBare], ms[kFloor],
                    ok ? "ok" : "failed", overFloor.back());
    }
    for (int side = 0; side < kSides; ++side) {
        const Spread spread = SpreadOf(times[side]);
        std::printf("%-11s median %.1f ms (%.1f us/file), %.1f to %.1f\n", names[side],
                    spread.median, 1000.0 * spread.median / kFiles, spread.min, spread.max);
    }
    const Spread bareRatio = SpreadOf(overBare);
    const Spread floorRatio = SpreadOf(overFloor);
    std::printf("library / bare loop, round by round: median %.2f, %.2f to %.2f%s\n",
                bareRatio.median, bareRatio.min, bareRatio.max,
                hashed ? " (goal: at most 1.6 with SHA instructions)" : "");
    std::printf("library / safe floor, round by round: median %.2f, %.2f to %.2f%s\n\n",
                floorRatio.median, floorRatio.min, floorRatio.max,
                hashed || undo ? "" : " (goal: at most 1.10)");
}

void Hashing(const vt_test::TempDir& dir)
{
    std::string data(kHashBytes, '\0');
    unsigned state = 1;
    for (char& c : data) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    const std::string path = dir.Write("hash.bin", data);
    std::printf("SHA-256 over %zu MiB, %d rounds\n", kHashBytes / (1024 * 1024), kHashRounds);
    std::vector<double> memory;
    std::vector<double> file;
    bool same = true;
    for (int round = 0; round < kHashRounds; ++round) {
        double start = Seconds();
        vt::CSha256 hasher;
        hasher.Update(data.data(), data.size());
        const vt::Sha256Digest inMemory = hasher.Final();
        memory.push_back(kHashBytes / (1024.0 * 1024.0) / (Seconds() - start));

        start = Seconds();
        vt::Sha256Digest fromFile;
        DWORD error = 0;
        same = vt::HashFileSha256(path.c_str(), &fromFile, &error) && fromFile == inMemory && same;
        file.push_back(kHashBytes / (1024.0 * 1024.0) / (Seconds() - start));
    }
    DeleteFileA(path.c_str());
    const Spread mem = SpreadOf(memory);
    const Spread fil = SpreadOf(file);
    std::printf("in memory: median %.0f MiB/s, %.0f to %.0f\n", mem.median, mem.min, mem.max);
    std::printf("from file: median %.0f MiB/s, %.0f to %.0f (%s)\n\n", fil.median, fil.min, fil.max,
                same ? "same digest" : "DIGESTS DIFFER");
}

BOOL WINAPI Windows98(OSVERSIONINFOA* record)
{
    record->dwMajorVersion = 4;
    record->dwMinorVersion = 10;
    record->dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    return TRUE;
}

// Windows 98 with Reboot 1: each present target gets a [Rename] line of
// Wininit.ini (the bench's own, in a folder standing for the Windows folder),
// with the pauses that let the system's profile cache settle around them.
void RestartRenames(HKEY machineRoot, const vt_test::TempDir& dir)
{
    constexpr int kRenameFiles = 50;
    const std::string destination = dir.Path() + "\\installed98";
    std::string items;
    for (int i = 0; i < kRenameFiles; ++i) {
        dir.Write("update98\\" + Name(i), "new");
        dir.Write("installed98\\" + Name(i), "old");
        items += (i > 0 ? "," : "") + Name(i);
    }
    const std::string ini = dir.Write("update98\\Vtrefresh.ini",
                                      "[Control]\r\nReboot=1\r\n[1]\r\nMethod=path\r\npath=" +
                                          destination + "\r\nOS=ALL\r\nAvailableVer=3.1*\r\nFile=" +
                                          items + "\r\n");
    const std::string windows = dir.Path() + "\\windows98";
    CreateDirectoryA(windows.c_str(), nullptr);
    vt::CRunEnvironment environment;
    environment.machineRoot = machineRoot;
    environment.versionQuery = Windows98;
    environment.windowsDir = windows;
    vt::CUpdateLibrary library(environment);
    int restart = 0;
    const double start = Seconds();
    const int result = library.SetUpdateFiles(ini.c_str(), "bench", &restart);
    const double ms = 1000.0 * (Seconds() - start);
    std::printf("Replacing %d files at the restart on Windows 98 (Wininit.ini), one section: "
                "%.1f ms (%.1f ms/file), result %d\n\n",
                kRenameFiles, ms, ms / kRenameFiles, result);
}

// Vtcheck's report on ini; with detect, its detection answer too.
bool CheckUpdate(HKEY machineRoot, const std::string& ini, bool detect)
{
    vt::CRunEnvironment environment;
    environment.machineRoot = machineRoot;
    vt::CRunContext context;
    vtcheck::CCheckReport report;
    if (!vtcheck::OpenControlFile(ini.c_str(), environment, context, report))
        return false;
    vtcheck::BuildReport(context, report);
    return !detect || vtcheck::Detect(context, report).unchanged;
}

void Detection(HKEY machineRoot, const vt_test::TempDir& dir)
{
    const std::string installed = dir.Path() + "\\detect-installed";
    const std::string content(kFileBytes, 'n');
    std::string items;
    for (int i = 0; i < kFiles; ++i) {
        dir.Write("detect-update\\" + Name(i), content);
        dir.Write("detect-installed\\" + Name(i), content);
        items += (i > 0 ? "," : "") + Name(i);
    }
    const std::string ini = dir.Write("detect-update\\Vtrefresh.ini",
                                      "[1]\r\nMethod=path\r\npath=" + installed +
                                          "\r\nOS=ALL\r\nAvailableVer=3.1*\r\nFile=" + items + "\r\n");
    std::printf("Vtcheck --detect over %d files of %zu KiB in place, alternating with the report "
                "alone, %d rounds after one not counted\n",
                kFiles, kFileBytes / 1024, kRounds);
    std::vector<double> detect;
    std::vector<double> report;
    bool inPlace = true;
    for (int round = 0; round <= kRounds; ++round) {
        double detectMs = 0;
        double reportMs = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool detectTurn = (round + turn) % 2 == 0;
            const double start = Seconds();
            const bool answer = CheckUpdate(machineRoot, ini, detectTurn);
            (detectTurn ? detectMs : reportMs) = 1000.0 * (Seconds() - start);
            inPlace = inPlace && answer;
        }
        if (round == 0)
            continue;
        detect.push_back(detectMs);
        report.push_back(reportMs);
    }
    const Spread d = SpreadOf(detect);
    const Spread r = SpreadOf(report);
    std::printf("detect:      median %.1f ms (%.1f us/file), %.1f to %.1f (%s)\n", d.median,
                1000.0 * d.median / kFiles, d.min, d.max, inPlace ? "in place" : "NOT in place");
    std::printf("report only: median %.1f ms (%.1f us/file), %.1f to %.1f\n\n", r.median,
                1000.0 * r.median / kFiles, r.min, r.max);
}

// A large update of many small sections, as an author writes them: each for
// some systems, one of a dozen versions, now and then a device.
std::string LargeUpdate(int sections)
{
    const char* const systems[] = {"95, 98, ME", "NT, 2K, XP", "ALL", "XP", "98"};
    const char* const versions[] = {"4.0.1.*", "4.0.2.*", "4.1.*", "3.1*", "3.2", "4.0.3.0",
                                    "4.2.0.1", "4.2.0.2", "5.*", "4.0.1.1, 4.0.1.2", "4.3"};
    std::string text = "[Control]\r\nReboot=1\r\n";
    for (int n = 1; n <= sections; ++n) {
        text += "[" + std::to_string(n) + "]\r\nMethod=path\r\npath=%APPDIR%\\Part" +
                std::to_string(n % 40) + "\r\nOS=" + systems[n % 5] + "\r\nAvailableVer=" +
                versions[n % 11] + "\r\n";
        if (n % 25 == 0)
            text += std::string("Port=") + (n % 50 == 0 ? "USB" : "LPT") + "\r\n";
        if (n % 100 == 0)
            text += std::string("MDL=") + (n % 200 == 0 ? "VT-420" : "VT-300") + "\r\n";
        text += "File=f" + std::to_string(n % 7) + ".bin, g" + std::to_string(n) + ".bin\r\n";
    }
    return text;
}

// Every section puts a file of the same name in the same folder, each from a
// folder of its own: every machine has a conflict of 1,000 sections.
std::string OneTarget(int sections)
{
    std::string text = "[Control]\r\nReboot=1\r\n";
    for (int n = 1; n <= sections; ++n)
        text += "[" + std::to_string(n) + "]\r\nMethod=path\r\npath=%APPDIR%\r\n"
                "AvailableVer=4*\r\nFile=d" + std::to_string(n) + "\\x.dll\r\n";
    return text;
}

// Every section for a version of its own: thousands of columns before the
// matrix keeps to what one table shows.
std::string VersionEach(int sections)
{
    std::string text = "[Control]\r\nReboot=1\r\n";
    for (int n = 1; n <= sections; ++n)
        text += "[" + std::to_string(n) + "]\r\nMethod=path\r\npath=%APPDIR%\r\n"
                "AvailableVer=4." + std::to_string(n) + "\r\nFile=f1.bin\r\n";
    return text;
}

// Half the sections for every product, half each for a version of its own:
// every column plans the first half again beside its own section.
std::string HalfEverywhere(int sections)
{
    std::string text = "[Control]\r\nReboot=1\r\n";
    for (int n = 1; n <= sections; ++n)
        text += "[" + std::to_string(n) + "]\r\nMethod=path\r\npath=%APPDIR%\\Part" +
                std::to_string(n) + "\r\nAvailableVer=" +
                (n % 2 == 1 ? std::string("*") : "4." + std::to_string(n)) +
                "\r\nFile=f1.bin\r\n";
    return text;
}

void Matrix(const vt_test::TempDir& dir)
{
    std::printf("Vtcheck --matrix (best of %d runs, with its text, JSON and page)\n", 3);
    std::printf("%-24s %8s %8s %5s %8s %10s %10s %9s\n", "control file", "sections", "columns",
                "rows", "planned", "matrix ms", "output ms", "page KiB");
    for (int i = 0; i < 7; ++i)
        dir.Write("matrix\\f" + std::to_string(i) + ".bin", "f");
    struct Case { const char* what; std::string text; int sections; };
    const Case cases[] = {
        {"large update", LargeUpdate(1000), 1000},
        {"hostile", vt_test::HostileControlFile(1000), 1000},
        {"one target, 1000 files", OneTarget(1000), 1000},
        {"a version each", VersionEach(1000), 1000},
        {"half everywhere", HalfEverywhere(1000), 1000},
    };
    for (const Case& c : cases) {
        const std::string ini = dir.Write("matrix\\Vtrefresh.ini", c.text);
        double bestMatrix = 1e9;
        double bestOutput = 1e9;
        vtcheck::CMatrix matrix;
        size_t page = 0;
        for (int run = 0; run < 3; ++run) {
            const double start = Seconds();
            vt::CRunContext context;
            vtcheck::CCheckReport report;
            if (!vtcheck::OpenControlFile(ini.c_str(), vt::CRunEnvironment(), context, report))
                return;
            matrix = vtcheck::BuildMatrix(context);
            const double built = Seconds();
            const std::string text = vtcheck::RenderMatrixText(matrix);
            const std::string json = vtcheck::RenderMatrixJson(matrix, CP_ACP);
            page = vtcheck::RenderMatrixHtml(matrix, CP_ACP).size();
            bestMatrix = std::min(bestMatrix, 1000.0 * (built - start));
            bestOutput = std::min(bestOutput, 1000.0 * (Seconds() - built));
        }
        std::printf("%-24s %8d %8zu %5zu %8zu %10.1f %10.1f %9zu\n", c.what, c.sections,
                    matrix.states.size(), matrix.machines.size(), matrix.cellsPlanned, bestMatrix,
                    bestOutput, page / 1024);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    const auto wanted = [argc, argv](const char* part) {
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], part) == 0)
                return true;
        }
        return false;
    };
    vt_test::TempDir dir;
    if (wanted("sha256"))
        Hashing(dir);
    if (wanted("matrix"))
        Matrix(dir);
    if (!wanted("sections") && !wanted("renames") && !wanted("files") && !wanted("hashes") &&
        !wanted("detect") && !wanted("undo"))
        return 0;
    vt_test::TempRegKey root("Software\\VtBench\\Machine");
    root.SetText(vt::kGen2VersionKey, "", "3.10");
    HKEY hRoot = nullptr;
    RegOpenKeyExA(HKEY_CURRENT_USER, root.Subkey().c_str(), 0, KEY_ALL_ACCESS, &hRoot);
    if (wanted("sections"))
        Sections(hRoot, dir);
    if (wanted("renames"))
        RestartRenames(hRoot, dir);
    if (wanted("files"))
        Files(hRoot, dir, false);
    if (wanted("undo"))
        Files(hRoot, dir, false, true);
    if (wanted("hashes")) {
        Files(hRoot, dir, true);
        // The same run on a processor without the SHA instructions, as the
        // systems this updater is for mostly are.
        if (vt::Sha256ExtensionsPresent()) {
            vt::AllowSha256Extensions(false);
            std::printf("The same with the portable SHA-256 code (the instructions not used):\n");
            Files(hRoot, dir, true);
            vt::AllowSha256Extensions(true);
        }
    }
    if (wanted("detect"))
        Detection(hRoot, dir);
    RegCloseKey(hRoot);
    return 0;
}
