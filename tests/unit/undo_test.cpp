// Keeping an undo set and taking an update back with it, stopped as a kill or a
// power loss stops them: after any one file operation of either run, then the
// machine restarted, every target is whole, and the next /undo leaves the
// product byte for byte as it was before the update, with nothing of the
// updater left beside a target or in the set's folders. A keeping run that
// fails leaves no set; NT 4.0 keeps copies, which a program writing to its
// held file does not change.
//
// The stopped run is run in a child process (this test program again, running
// only the hidden test below), which ends itself with TerminateProcess from
// inside the file operation, as tests/unit/crash_test.cpp does for an update.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/product_keys.h"
#include "common/program_switches.h"
#include "common/undo_record.h"
#include "engine/act/staging_list.h"
#include "engine/run_tally.h"
#include "platform/disk_space.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/sha256.h"
#include "tests/unit/restart.h"
#include "tests/unit/run_fixture.h"
#include "tests/unit/test_child.h"

namespace {

using vt_test::ReadFile;
using vt_test::Restart;
using vt_test::RunFixture;
using vt_test::TempDir;

// The systems a run is told it runs on.
BOOL WINAPI UndoWindowsNt4(OSVERSIONINFOA* record)
{
    record->dwMajorVersion = 4;
    record->dwMinorVersion = 0;
    record->dwPlatformId = VER_PLATFORM_WIN32_NT;
    return TRUE;
}

enum class UndoSystem { Xp, Nt4, Win98 };

const char* UndoSystemName(UndoSystem system)
{
    switch (system) {
    case UndoSystem::Xp: return "XP";
    case UndoSystem::Nt4: return "NT 4.0";
    case UndoSystem::Win98: return "98";
    }
    return "";
}

vt::VersionQuery UndoVersionQuery(UndoSystem system)
{
    switch (system) {
    case UndoSystem::Xp: return vt_test::WindowsXp;
    case UndoSystem::Nt4: return UndoWindowsNt4;
    case UndoSystem::Win98: return vt_test::Windows98;
    }
    return nullptr;
}

// The failures a run meets: a step a test makes fail, and on 98 every
// MoveFileEx. Windows 95, 98 and Me have that call only as a stub that fails:
// the set's record is then replaced by a delete and a move, and a stop between
// the two is one the run must live through. Wine has the call, so a run told
// it is on 98 is refused it, as there.
struct UndoStepFailure {
    const char* operation;
    std::string path;
    int nth = 0;  // only the nth such call fails; 0: every one
    int seen = 0;
};
bool g_undoOn98 = false;
std::vector<UndoStepFailure> g_undoFailures;

DWORD UndoInjectedFailure(const char* operation, const char* path)
{
    for (UndoStepFailure& failure : g_undoFailures) {
        if (std::strcmp(failure.operation, operation) != 0 ||
            _stricmp(failure.path.c_str(), path) != 0)
            continue;
        if (failure.nth == 0 || ++failure.seen == failure.nth)
            return ERROR_ACCESS_DENIED;
    }
    return g_undoOn98 && std::strcmp(operation, "MoveFileExA") == 0 ? ERROR_CALL_NOT_IMPLEMENTED
                                                                     : 0;
}

class UndoSystemCalls {
public:
    explicit UndoSystemCalls(UndoSystem system, std::vector<UndoStepFailure> failures = {})
    {
        g_undoOn98 = system == UndoSystem::Win98;
        g_undoFailures = std::move(failures);
        vt::SetFileOperationFailure(UndoInjectedFailure);
    }
    ~UndoSystemCalls()
    {
        vt::SetFileOperationFailure(nullptr);
        g_undoOn98 = false;
        g_undoFailures.clear();
    }
    UndoSystemCalls(const UndoSystemCalls&) = delete;
    UndoSystemCalls& operator=(const UndoSystemCalls&) = delete;
};

// The exit code of a child killed at its step; a child whose run ended first
// ends as a test program does, with 0.
constexpr UINT kUndoKilled = 77;
constexpr DWORD kUndoChildWaitMs = 120000;  // far longer than a run of three files takes

// What the child is told, by its environment (apart from VT_UNDO, by which the
// program hands its switches over).
constexpr char kUndoStopVariable[] = "VT_SETKILL_STOP_AFTER";
constexpr char kUndoControlVariable[] = "VT_SETKILL_CONTROL";
constexpr char kUndoWindowsVariable[] = "VT_SETKILL_WINDOWS";
constexpr char kUndoSystemVariable[] = "VT_SETKILL_SYSTEM";
// The machine's key below HKEY_CURRENT_USER.
constexpr char kUndoRootVariable[] = "VT_SETKILL_ROOT";
constexpr char kUndoTakeBackVariable[] = "VT_SETKILL_TAKE_BACK";  // 1: /undo; 0: the update

int g_undoOperationsLeft = -1;  // killed after this many more operations; -1: never

void KillUndoRunAfterCount(const char* /*operation*/, const char* /*path*/)
{
    if (g_undoOperationsLeft > 0 && --g_undoOperationsLeft == 0)
        TerminateProcess(GetCurrentProcess(), kUndoKilled);
}

std::string UndoVariable(const char* name)
{
    char value[1024] = {};
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// The product before the update: a.dll read-only, b.dll plain, and a file of
// the product's own whose name is a staging copy's. The update replaces both,
// and adds made\c.dll in a folder it makes; its control file asks for the set.
struct UndoScene {
    explicit UndoScene(int reboot = 0)
    {
        f.Reg(vt::kGen2VersionKey, "", "3.10");
        f.dir.Write("a.dll", newA);
        f.dir.Write("b.dll", "new b");
        f.dir.Write("c.dll", "new c");
        a = installed.Write("a.dll", oldA);
        SetFileAttributesA(a.c_str(), FILE_ATTRIBUTE_READONLY);
        b = installed.Write("b.dll", "old b");
        installed.Write("0_help.txt", "the product's own file");
        made = installed.File("made");
        c = installed.File("made\\c.dll");
        const std::string section = "Method=path\r\nAvailableVer=3\r\npath=" + installed.Path();
        ini = f.dir.Write("u.ini", "[Control]\r\nTitle=Sample fix\r\nReboot=" +
                                       std::to_string(reboot) + "\r\nUndo=1\r\n[1]\r\n" +
                                       section + "\r\nFile=a.dll, b.dll\r\n[2]\r\n" + section +
                                       "\\made\r\nFile=c.dll\r\n");
        vt::Sha256Digest key{};
        DWORD error = 0;
        vt::HashFileSha256(ini.c_str(), &key, &error);
        undoFolder = vt::UndoFolderIn(f.windows.Path());
        record = vt::UndoRecordPath(f.windows.Path(), key);
        setFolder = vt::UndoSetFolder(f.windows.Path(), key);
    }
    UndoScene(const UndoScene&) = delete;
    UndoScene& operator=(const UndoScene&) = delete;

    vt::CRunEnvironment Environment(UndoSystem system, vt::UndoAsk ask) const
    {
        vt::CRunEnvironment environment = f.Environment();
        environment.versionQuery = UndoVersionQuery(system);
        environment.undoAsk = ask;
        return environment;
    }

    // The update (None: the control file's Undo=1 keeps the set), or /undo.
    int Run(UndoSystem system, vt::UndoAsk ask, int* restart = nullptr,
            std::vector<UndoStepFailure> failures = {}) const
    {
        const UndoSystemCalls calls(system, std::move(failures));
        return vt::CUpdateLibrary(Environment(system, ask))
            .SetUpdateFiles(ini.c_str(), "t", restart);
    }

    vt::CRunContext Context(UndoSystem system) const
    {
        vt::CRunContext context;
        vt::MakeRunContext(ini.c_str(), "", Environment(system, vt::UndoAsk::None), context);
        return context;
    }

    RunFixture f;
    TempDir installed;
    const std::string oldA = std::string(100000, 'o');  // big enough that a cut copy shows
    const std::string newA = std::string(100000, 'n');
    std::string a, b, c, made, ini;
    std::string undoFolder, record, setFolder;
};

// Runs the update (or, takeBack, /undo) of scene in a child process killed
// after stopAfter file operations; true when it was killed, false when the run
// ended first.
bool UndoRunKilledAfter(int stopAfter, const UndoScene& scene, UndoSystem system, bool takeBack)
{
    const long code = vt_test::RunTestChild(
        "UndoKillChild.DISABLED_RunUntilKilled",
        {{kUndoStopVariable, std::to_string(stopAfter)},
         {kUndoControlVariable, scene.ini},
         {kUndoWindowsVariable, scene.f.windows.Path()},
         {kUndoRootVariable, scene.f.RootSubkey()},
         {kUndoSystemVariable, std::to_string(static_cast<int>(system))},
         {kUndoTakeBackVariable, takeBack ? "1" : "0"}},
        kUndoChildWaitMs);
    EXPECT_TRUE(code == kUndoKilled || code == 0) << "the child failed: exit code " << code;
    return code == kUndoKilled;
}

// The child: runs what it is told of, and is killed at its step.
TEST(UndoKillChild, DISABLED_RunUntilKilled)
{
    HKEY root = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER,
                                           UndoVariable(kUndoRootVariable).c_str(), 0,
                                           KEY_ALL_ACCESS, &root));
    const auto system =
        static_cast<UndoSystem>(std::atoi(UndoVariable(kUndoSystemVariable).c_str()));
    vt::CRunEnvironment environment;
    environment.machineRoot = root;
    environment.windowsDir = UndoVariable(kUndoWindowsVariable);
    environment.versionQuery = UndoVersionQuery(system);
    environment.undoAsk =
        UndoVariable(kUndoTakeBackVariable) == "1" ? vt::UndoAsk::Undo : vt::UndoAsk::None;
    const UndoSystemCalls calls(system);
    g_undoOperationsLeft = std::atoi(UndoVariable(kUndoStopVariable).c_str());
    vt::SetFileOperationObserver(KillUndoRunAfterCount);
    vt::CUpdateLibrary(environment).SetUpdateFiles(UndoVariable(kUndoControlVariable).c_str(), "t",
                                                   nullptr);
    vt::SetFileOperationObserver(nullptr);
    RegCloseKey(root);
}

// Every name below folder, relative to it, each folder's with a '\' after it;
// empty when there is no such folder.
std::vector<std::string> UndoTreeBelow(const std::string& folder, const std::string& prefix = "")
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    vt::CFindHandle find(FindFirstFileA((folder + "\\*").c_str(), &data));
    for (bool more = find.IsValid(); more; more = FindNextFileA(find.Get(), &data) != FALSE) {
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            names.push_back(prefix + name + "\\");
            const std::string inner = prefix + name + "\\";
            for (const std::string& below : UndoTreeBelow(folder + "\\" + name, inner))
                names.push_back(below);
        } else {
            names.push_back(prefix + name);
        }
    }
    return names;
}

// Whole: all of the old bytes or all of the new ones (for an added file, none).
void ExpectUndoTargetsWhole(const UndoScene& s, const std::string& when)
{
    const std::string a = ReadFile(s.a);
    const std::string b = ReadFile(s.b);
    const std::string c = ReadFile(s.c);
    EXPECT_TRUE(a == s.oldA || a == s.newA) << s.a << " " << when << ": " << a.size() << " bytes";
    EXPECT_TRUE(b == "old b" || b == "new b") << s.b << " " << when << ": " << b;
    EXPECT_TRUE(c == "<missing>" || c == "new c") << s.c << " " << when << ": " << c;
}

// The product byte for byte as before the update.
void ExpectProductAsBeforeTheUpdate(const UndoScene& s, const std::string& when)
{
    EXPECT_TRUE(ReadFile(s.a) == s.oldA) << when << ": " << ReadFile(s.a).size() << " bytes";
    // Read-only as it was, not only its bytes.
    const DWORD attributes = GetFileAttributesA(s.a.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        << when << ": a.dll is not read-only again";
    EXPECT_EQ("old b", ReadFile(s.b)) << when;
    EXPECT_FALSE(vt::PathExists(s.c.c_str())) << when;
    EXPECT_FALSE(vt::PathExists(s.made.c_str())) << when;
    EXPECT_EQ((std::vector<std::string>{"0_help.txt", "a.dll", "b.dll"}),
              UndoTreeBelow(s.installed.Path()))
        << when;
}

// Nothing of the updater beside a target: the product's files and the
// update's, and no claim left in the staging list.
void ExpectNothingBesideTheTargets(const UndoScene& s, UndoSystem system, const std::string& when)
{
    const std::vector<std::string> allowed = {"0_help.txt", "a.dll", "b.dll", "made\\",
                                              "made\\c.dll"};
    for (const std::string& name : UndoTreeBelow(s.installed.Path())) {
        EXPECT_NE(allowed.end(), std::find(allowed.begin(), allowed.end(), name))
            << when << ": " << name;
    }
    const vt::CRunContext context = s.Context(system);
    EXPECT_EQ(std::vector<std::string>(), vt::CStagingList(context).Read(context.rules)) << when;
}

// How much of the undo folder a check holds gone once the set is taken back.
enum class UndoLeft {
    SetFiles,  // the record, and every file of the set's folder
    AnyFile,   // and every file below the undo folder (a record's rewrite left)
    Nothing,   // and the folders themselves
};

void ExpectNoSetLeft(const UndoScene& s, UndoLeft left, const std::string& when)
{
    EXPECT_FALSE(vt::PathExists(s.record.c_str())) << when;
    for (const std::string& name : UndoTreeBelow(s.setFolder)) {
        EXPECT_EQ('\\', name.back()) << when << ": " << s.setFolder << "\\" << name;
    }
    if (left == UndoLeft::SetFiles)
        return;
    for (const std::string& name : UndoTreeBelow(s.undoFolder)) {
        EXPECT_EQ('\\', name.back()) << when << ": " << s.undoFolder << "\\" << name;
    }
    if (left == UndoLeft::Nothing) {
        EXPECT_FALSE(vt::PathExists(s.undoFolder.c_str()))
            << when << ": " << testing::PrintToString(UndoTreeBelow(s.undoFolder));
    }
}

std::string UndoParamName(UndoSystem system, const char* what)
{
    return std::string(system == UndoSystem::Xp ? "Xp" : "Win98") + what;
}

// An undo killed after each of its file operations in turn.
struct UndoKill {
    UndoSystem system;
    // Every check, the removal of the set's emptied folders too: an undo
    // stopped between the removal of the record and of the folders leaves
    // them, and a later /undo, finding no record, never removes them.
    bool whole;
};

void PrintTo(const UndoKill& kill, std::ostream* out)
{
    *out << UndoSystemName(kill.system) << (kill.whole ? ", every check" : "");
}

class UndoKilledTest : public testing::TestWithParam<UndoKill> {};

TEST_P(UndoKilledTest, AnUndoKilledAtAnyStepIsFinishedByTheNext)
{
    const UndoSystem system = GetParam().system;
    for (int stopAfter = 1;; ++stopAfter) {
        UndoScene s;
        ASSERT_EQ(vt::kAllApplied, s.Run(system, vt::UndoAsk::None));
        ASSERT_TRUE(vt::PathExists(s.record.c_str()));
        ASSERT_TRUE(ReadFile(s.a) == s.newA);
        const std::string when = std::string(UndoSystemName(system)) +
                                 ", the undo killed after operation " + std::to_string(stopAfter);

        const bool stopped = UndoRunKilledAfter(stopAfter, s, system, true);

        Restart(s.f.windows.Path());
        ExpectUndoTargetsWhole(s, when);
        // What the stop left to take back is taken back whole; a set gone
        // already leaves nothing to.
        const bool kept = vt::PathExists(s.record.c_str());
        int restart = 0;
        EXPECT_EQ(kept ? vt::kAllApplied : vt::kNothingKept,
                  s.Run(system, vt::UndoAsk::Undo, &restart))
            << when;
        if (restart != 0)
            Restart(s.f.windows.Path());
        ExpectProductAsBeforeTheUpdate(s, when);
        ExpectNothingBesideTheTargets(s, system, when);
        ExpectNoSetLeft(s, GetParam().whole ? UndoLeft::Nothing : UndoLeft::AnyFile, when);
        if (!stopped)
            break;  // the undo had fewer operations than stopAfter
        ASSERT_LT(stopAfter, 200) << "the undo never ends";
    }
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, UndoKilledTest,
                         testing::Values(UndoKill{UndoSystem::Xp, false},
                                         UndoKill{UndoSystem::Win98, false}),
                         [](const testing::TestParamInfo<UndoKill>& param) {
                             return UndoParamName(param.param.system, "");
                         });
// An undo killed after it removed the record leaves the set's folders empty:
// the next /undo finds nothing kept, and they go then.
INSTANTIATE_TEST_SUITE_P(UndoFolderGone, UndoKilledTest,
                         testing::Values(UndoKill{UndoSystem::Xp, true},
                                         UndoKill{UndoSystem::Win98, true}),
                         [](const testing::TestParamInfo<UndoKill>& param) {
                             return UndoParamName(param.param.system, "");
                         });

// A keeping run killed after each of its file operations in turn, then the
// restart, then what a machine meets next: /undo, or the update run again by a
// tool that retries it, and /undo after that.
struct UndoKeepKill {
    UndoSystem system;
    bool updateAgain;
    // Every check: the product as before the update, and nothing of the set
    // left. Otherwise the least a stop may leave: every target whole, no file
    // beside a target once a later run has been made, and, where the set's
    // record was there after the stop and /undo came next, the product as
    // before.
    bool whole;
};

void PrintTo(const UndoKeepKill& kill, std::ostream* out)
{
    *out << UndoSystemName(kill.system) << (kill.updateAgain ? ", the update again" : "")
         << (kill.whole ? ", every check" : "");
}

class UndoKeepKilledTest : public testing::TestWithParam<UndoKeepKill> {};

TEST_P(UndoKeepKilledTest, AKeepingRunKilledAtAnyStepCanStillBeTakenBack)
{
    const UndoKeepKill k = GetParam();
    for (int stopAfter = 1;; ++stopAfter) {
        UndoScene s;
        const std::string when =
            std::string(UndoSystemName(k.system)) + ", the update killed after operation " +
            std::to_string(stopAfter) + (k.updateAgain ? ", then run again" : "");

        const bool stopped = UndoRunKilledAfter(stopAfter, s, k.system, false);

        Restart(s.f.windows.Path());
        ExpectUndoTargetsWhole(s, when);
        if (k.updateAgain) {
            int restart = 0;
            EXPECT_EQ(vt::kAllApplied, s.Run(k.system, vt::UndoAsk::None, &restart)) << when;
            if (restart != 0)
                Restart(s.f.windows.Path());
        }
        const bool kept = vt::PathExists(s.record.c_str());
        if (!kept) {
            // The record is written before the first target changes: without
            // it, no target may hold the update's bytes, which nothing could
            // take back.
            if (k.whole) {
                EXPECT_TRUE(ReadFile(s.a) == s.oldA) << when;
                EXPECT_EQ("old b", ReadFile(s.b)) << when;
                EXPECT_FALSE(vt::PathExists(s.c.c_str())) << when;
            }
            EXPECT_EQ(vt::kNothingKept, s.Run(k.system, vt::UndoAsk::Undo)) << when;
            // A later run of the update keeps its set over whatever the stop left.
            EXPECT_EQ(vt::kAllApplied, s.Run(k.system, vt::UndoAsk::None)) << when;
        }
        int restart = 0;
        const int undone = s.Run(k.system, vt::UndoAsk::Undo, &restart);
        if (restart != 0)
            Restart(s.f.windows.Path());
        ExpectNothingBesideTheTargets(s, k.system, when);
        if (k.whole || (kept && !k.updateAgain)) {
            EXPECT_EQ(vt::kAllApplied, undone) << when;
            ExpectProductAsBeforeTheUpdate(s, when);
            ExpectNoSetLeft(s, k.whole ? UndoLeft::Nothing : UndoLeft::SetFiles, when);
        }
        if (!stopped)
            break;  // the update had fewer operations than stopAfter
        ASSERT_LT(stopAfter, 200) << "the update never ends";
    }
}

std::string UndoKeepKillName(const testing::TestParamInfo<UndoKeepKill>& param)
{
    return UndoParamName(param.param.system, param.param.updateAgain ? "UpdateAgain" : "UndoNext");
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, UndoKeepKilledTest,
                         testing::Values(UndoKeepKill{UndoSystem::Xp, false, false},
                                         UndoKeepKill{UndoSystem::Win98, false, false},
                                         UndoKeepKill{UndoSystem::Xp, true, false},
                                         UndoKeepKill{UndoSystem::Win98, true, false}),
                         UndoKeepKillName);
// Every check, at every stop: the folder a file of the run makes is named by the
// record written before it, a record's scratch file goes with its set, and on
// 98 (no MoveFileEx) the "making" record is never replaced.
INSTANTIATE_TEST_SUITE_P(Whole, UndoKeepKilledTest,
                         testing::Values(UndoKeepKill{UndoSystem::Xp, false, true},
                                         UndoKeepKill{UndoSystem::Win98, false, true},
                                         UndoKeepKill{UndoSystem::Xp, true, true},
                                         UndoKeepKill{UndoSystem::Win98, true, true}),
                         UndoKeepKillName);

// The steps a keeping run is made to fail at.
struct UndoFailing {
    const char* what;
    std::vector<UndoStepFailure> (*steps)(const UndoScene& s, UndoSystem system);
};

const UndoFailing kUndoFailings[] = {
    {"the record's first write",
     [](const UndoScene& s, UndoSystem) {
         return std::vector<UndoStepFailure>{{"AppendToFile", s.record + ".new"}};
     }},
    // a.dll is replaced by then, its old bytes kept in the set.
    {"the copy kept of b.dll",
     [](const UndoScene& s, UndoSystem) {
         const std::string kept = s.setFolder + "\\2_b.dll";
         return std::vector<UndoStepFailure>{{"CreateHardLinkA", kept}, {"CopyFileA", kept}};
     }},
    {"the move onto the second section's target",
     [](const UndoScene& s, UndoSystem system) {
         return std::vector<UndoStepFailure>{
             {system == UndoSystem::Win98 ? "MoveFileA" : "MoveFileExA", s.c}};
     }},
};

// What the undo folder held before the run.
struct UndoFound {
    const char* what;
    void (*lay)(const UndoScene& s);
};

// A keeping run that fails is put back whole, and its set goes with it: the
// record, every kept file and every folder the run made for them; but nothing
// the run found in the undo folder.
void ExpectAFailedKeepingRunLeavesNoSet(const UndoFound& found)
{
    for (const UndoSystem system : {UndoSystem::Xp, UndoSystem::Win98}) {
        for (const UndoFailing& failing : kUndoFailings) {
            UndoScene s;
            found.lay(s);
            const bool folderThere = vt::PathExists(s.undoFolder.c_str());
            const std::vector<std::string> tree = UndoTreeBelow(s.undoFolder);
            const std::string when =
                std::string(UndoSystemName(system)) + ", " + failing.what + " fails, " + found.what;

            int restart = -1;
            EXPECT_EQ(vt::kSomethingFailed,
                      s.Run(system, vt::UndoAsk::None, &restart, failing.steps(s, system)))
                << when;

            EXPECT_EQ(0, restart) << when;
            ExpectProductAsBeforeTheUpdate(s, when);
            EXPECT_NE(0u, GetFileAttributesA(s.a.c_str()) & FILE_ATTRIBUTE_READONLY) << when;
            ExpectNothingBesideTheTargets(s, system, when);
            EXPECT_FALSE(vt::PathExists(s.record.c_str())) << when;
            EXPECT_FALSE(vt::PathExists(s.setFolder.c_str())) << when;
            EXPECT_EQ(folderThere, vt::PathExists(s.undoFolder.c_str())) << when;
            EXPECT_EQ(tree, UndoTreeBelow(s.undoFolder)) << when;
            for (const std::string& name : tree) {
                if (name.back() != '\\') {
                    EXPECT_EQ(ReadFile(s.f.dir.File("laid\\" + name)),
                              ReadFile(s.undoFolder + "\\" + name))
                        << when << ": " << name;
                }
            }
        }
    }
}

TEST(UndoFailedRunTest, LeavesNoSetAndWhatItFoundInTheUndoFolder)
{
    const UndoFound founds[] = {
        {"no undo folder", [](const UndoScene&) {}},
        {"another update's set",
         [](const UndoScene& s) {
             // Laid twice: in the undo folder, and apart to compare it with.
             for (const std::string& name :
                  {std::string("0123456789abcdef.txt"), std::string("0123456789abcdef\\1_x.dll")}) {
                 s.f.windows.Write("VtUndo\\" + name, "another update's " + name);
                 s.f.dir.Write("laid\\" + name, "another update's " + name);
             }
         }},
    };
    for (const UndoFound& found : founds)
        ExpectAFailedKeepingRunLeavesNoSet(found);
}

// Fails today: the failed run removes the empty VtUndo it found, as it does
// one it made (DropKeptSet removes every folder of the plan once empty).
TEST(UndoFailedRunTest, LeavesTheEmptyUndoFolderItFound)
{
    ExpectAFailedKeepingRunLeavesNoSet(
        {"an empty undo folder",
         [](const UndoScene& s) { CreateDirectoryA(s.undoFolder.c_str(), nullptr); }});
}

// A run of the update after one that was stopped part-way keeps into that
// run's set what it had not kept; when it fails, it is put back, and that set
// stays as the stopped run left it, since a target it replaced still needs it.
TEST(UndoFailedRunTest, AfterAStoppedRunLeavesThatRunsSetAsItWas)
{
    for (const UndoSystem system : {UndoSystem::Xp, UndoSystem::Win98}) {
        // The first stop after which a.dll holds the update's bytes, b.dll not yet.
        int stopAfter = 1;
        for (;; ++stopAfter) {
            ASSERT_LT(stopAfter, 100) << UndoSystemName(system) << ": a.dll is never replaced";
            UndoScene probe;
            ASSERT_TRUE(UndoRunKilledAfter(stopAfter, probe, system, false));
            Restart(probe.f.windows.Path());
            if (ReadFile(probe.a) == probe.newA)
                break;
        }
        for (const UndoFailing& failing : kUndoFailings) {
            // The stopped run's record is not written again before the targets change.
            if (std::strcmp(failing.what, "the record's first write") == 0)
                continue;
            UndoScene s;
            ASSERT_TRUE(UndoRunKilledAfter(stopAfter, s, system, false));
            Restart(s.f.windows.Path());
            const std::string when = std::string(UndoSystemName(system)) + ", stopped after " +
                                     std::to_string(stopAfter) + ", then " + failing.what +
                                     " fails";
            ASSERT_TRUE(ReadFile(s.a) == s.newA) << when;
            ASSERT_EQ("old b", ReadFile(s.b)) << when;
            const std::string record = ReadFile(s.record);
            const std::vector<std::string> set = UndoTreeBelow(s.setFolder);

            int restart = -1;
            EXPECT_EQ(vt::kSomethingFailed,
                      s.Run(system, vt::UndoAsk::None, &restart, failing.steps(s, system)))
                << when;

            EXPECT_EQ(0, restart) << when;
            EXPECT_TRUE(ReadFile(s.a) == s.newA) << when;
            EXPECT_EQ("old b", ReadFile(s.b)) << when;
            EXPECT_FALSE(vt::PathExists(s.c.c_str())) << when;
            ExpectNothingBesideTheTargets(s, system, when);
            EXPECT_EQ(record, ReadFile(s.record)) << when;
            EXPECT_EQ(set, UndoTreeBelow(s.setFolder)) << when;
            EXPECT_TRUE(ReadFile(s.setFolder + "\\1_a.dll") == s.oldA) << when;

            int undoRestart = 0;
            EXPECT_EQ(vt::kAllApplied, s.Run(system, vt::UndoAsk::Undo, &undoRestart)) << when;
            EXPECT_EQ(0, undoRestart) << when;
            ExpectProductAsBeforeTheUpdate(s, when);
            ExpectNothingBesideTheTargets(s, system, when);
            ExpectNoSetLeft(s, UndoLeft::Nothing, when);
        }
    }
}

// Where no file can be moved over another (95, 98, Me), a record could be
// written again only by deleting the one there first: a stop between would
// lose the way back. The "making" record stays, and /undo reads it alike.
TEST(UndoRecordRewriteTest, OnWindows98TheMakingRecordStaysAndTakesTheUpdateBack)
{
    UndoScene s;
    EXPECT_EQ(vt::kAllApplied, s.Run(UndoSystem::Win98, vt::UndoAsk::None));
    const vt::CUndoRecordRead read = vt::ReadUndoRecord(s.record);
    ASSERT_TRUE(read.ok) << read.problem;
    EXPECT_EQ(vt::UndoSetState::Making, read.record.state);
    EXPECT_FALSE(vt::PathExists((s.record + ".new").c_str()));
    ASSERT_TRUE(ReadFile(s.a) == s.newA);

    int restart = 0;
    EXPECT_EQ(vt::kAllApplied, s.Run(UndoSystem::Win98, vt::UndoAsk::Undo, &restart));
    EXPECT_EQ(0, restart);
    ExpectProductAsBeforeTheUpdate(s, "98");
    ExpectNothingBesideTheTargets(s, UndoSystem::Win98, "98");
    ExpectNoSetLeft(s, UndoLeft::Nothing, "98");
}

// The set keeps a second name only where the system makes them (Windows 2000
// and later, on NTFS); NT 4.0 and 98 keep a copy. A target replaced at the
// restart is kept before it, and until then the program that holds it may
// write to it: a second name would take those bytes in, a copy keeps what the
// target held.
TEST(UndoKeptCopyTest, BeforeWindows2000TheSetKeepsCopies)
{
    struct Case {
        UndoSystem system;
        bool secondName;  // on NTFS
    };
    const Case cases[] = {
        {UndoSystem::Xp, true}, {UndoSystem::Nt4, false}, {UndoSystem::Win98, false}};
    for (const Case& c : cases) {
        UndoScene s(1);
        const bool secondName = c.secondName && vt::VolumeFileSystem(vt::VolumeRoot(s.a)) == "NTFS";
        const std::string when = UndoSystemName(c.system);
        int restart = 0;
        {
            const vt::CKernelHandle holder(CreateFileA(s.a.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                       nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(holder.IsValid());
            EXPECT_EQ(vt::kAllApplied, s.Run(c.system, vt::UndoAsk::None, &restart)) << when;
        }
        EXPECT_EQ(1, restart) << when;
        // No one browsing the disk is to take the set for the product's.
        EXPECT_NE(0u, GetFileAttributesA(s.undoFolder.c_str()) & FILE_ATTRIBUTE_HIDDEN) << when;
        const vt::CUndoRecordRead read = vt::ReadUndoRecord(s.record);
        ASSERT_TRUE(read.ok) << when << ": " << read.problem;
        std::string keptA;
        for (const vt::CKeptFile& file : read.record.files) {
            if (file.how == vt::KeptHow::Added)
                continue;
            EXPECT_EQ(secondName ? vt::KeptHow::SecondName : vt::KeptHow::Copy, file.how)
                << when << ": " << file.target;
            EXPECT_TRUE(vt::PathExists(file.kept.c_str())) << when << ": " << file.kept;
            if (_stricmp(file.target.c_str(), s.a.c_str()) == 0)
                keptA = file.kept;
        }
        ASSERT_FALSE(keptA.empty()) << when;
        EXPECT_TRUE(ReadFile(keptA) == s.oldA) << when;
        EXPECT_EQ(secondName, vt::SameFileObject(keptA, s.a)) << when;

        // The program writes to the file it holds, before the restart replaces it.
        SetFileAttributesA(s.a.c_str(), FILE_ATTRIBUTE_NORMAL);
        {
            const vt::CKernelHandle live(CreateFileA(s.a.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                                     nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(live.IsValid()) << when;
            DWORD written = 0;
            ASSERT_TRUE(WriteFile(live.Get(), "changed", 7, &written, nullptr)) << when;
        }
        EXPECT_EQ(secondName, ReadFile(keptA).compare(0, 7, "changed") == 0) << when;

        Restart(s.f.windows.Path());
        EXPECT_TRUE(ReadFile(s.a) == s.newA) << when;
        if (secondName) {
            // What is kept is no longer what the target held: nothing is put back.
            EXPECT_EQ(vt::kSomethingFailed, s.Run(c.system, vt::UndoAsk::Undo)) << when;
            EXPECT_TRUE(ReadFile(s.a) == s.newA) << when;
            EXPECT_TRUE(vt::PathExists(s.record.c_str())) << when;
        } else {
            int undoRestart = 0;
            EXPECT_EQ(vt::kAllApplied, s.Run(c.system, vt::UndoAsk::Undo, &undoRestart)) << when;
            EXPECT_EQ(0, undoRestart) << when;
            ExpectProductAsBeforeTheUpdate(s, when);
            ExpectNothingBesideTheTargets(s, c.system, when);
            ExpectNoSetLeft(s, UndoLeft::Nothing, when);
        }
    }
}

} // namespace

namespace {

// A record anyone may edit or a disk may cut: /undo and /dropundo read it whole
// or not at all, change nothing, and keep every file of the set.
TEST(UndoDamagedRecordTest, ChangesNothingAndKeepsTheSet)
{
    const struct Case {
        const char* what;
        std::string (*damage)(const std::string& text, const UndoScene& s);
    } cases[] = {
        {"cut before its end line",
         [](const std::string& text, const UndoScene&) { return text.substr(0, text.size() / 2); }},
        {"a line changed",
         [](const std::string& text, const UndoScene&) {
             std::string damaged = text;
             damaged.replace(damaged.find("state\t"), 6, "stat\t");
             return damaged;
         }},
        {"a kept file outside its set's folder",
         [](const std::string& text, const UndoScene& s) {
             std::string damaged = text;
             const std::string set = s.setFolder + "\\";
             damaged.replace(damaged.find(set), set.size(), s.installed.Path() + "\\");
             return damaged;
         }},
    };
    for (const Case& c : cases) {
        UndoScene s;
        ASSERT_EQ(vt::kAllApplied, s.Run(UndoSystem::Xp, vt::UndoAsk::None)) << c.what;
        const std::string damaged = c.damage(ReadFile(s.record), s);
        ASSERT_TRUE(DeleteFileA(s.record.c_str())) << c.what;
        ASSERT_TRUE(vt::AppendToFile(s.record.c_str(), damaged.c_str())) << c.what;
        const std::vector<std::string> setBefore = UndoTreeBelow(s.undoFolder);
        for (const vt::UndoAsk ask : {vt::UndoAsk::Undo, vt::UndoAsk::Drop}) {
            EXPECT_EQ(vt::kSomethingFailed, s.Run(UndoSystem::Xp, ask)) << c.what;
            EXPECT_TRUE(ReadFile(s.a) == s.newA) << c.what;
            EXPECT_EQ("new b", ReadFile(s.b)) << c.what;
            EXPECT_EQ("new c", ReadFile(s.c)) << c.what;
            EXPECT_EQ(damaged, ReadFile(s.record)) << c.what;
            EXPECT_EQ(setBefore, UndoTreeBelow(s.undoFolder)) << c.what;
        }
    }
}

} // namespace
