#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "common/exit_codes.h"
#include "common/product_keys.h"
#include "common/program_switches.h"
#include "common/version_letter.h"
#include "platform/registry.h"
#include "program/command_line.h"
#include "program/messages.h"
#include "program/program_record.h"
#include "program/updater_program.h"
#include "program/version_char.h"
#include "tests/unit/fixtures.h"
#include "tests/unit/scripted_host.h"

namespace {

using vt_test::TempDir;
using namespace vt_test::host;

constexpr char kUndoDone[] = "Update taken back.";
constexpr char kUndoFailed[] = "ERROR! The update could not be taken back; nothing was changed.";
constexpr char kNothingToUndo[] = "There is no kept update to take back.";
constexpr char kUndoDropped[] = "The kept copies of the update were removed.";
constexpr char kUndoRestartNow[] =
    "Update taken back: files in use are put back at the restart.\nYou MUST Restart Windows now.";

class UpdaterRunTest : public ScriptedProgramTest {};

TEST_F(UpdaterRunTest, TheStringTableHoldsTheTextsExactly)
{
    // The order is that of the string ids, counted from 1: a text put in between shifts every
    // later one against its id.
    const char* texts[] = {kTitle, kFailed, kRestartNow, kCannotRestart, kDone, kLater, kNothing};
    for (UINT id = IDS_TITLE; id <= IDS_NOTHING_TO_UPDATE; ++id)
        EXPECT_EQ(texts[id - 1], host.LoadText(id)) << "string " << id;
}

TEST_F(UpdaterRunTest, TheUndoTextsAreInTheStringTable)
{
    const struct {
        UINT id;
        const char* text;
    } texts[] = {{IDS_UNDO_DONE, kUndoDone},
                 {IDS_UNDO_FAILED, kUndoFailed},
                 {IDS_NOTHING_TO_UNDO, kNothingToUndo},
                 {IDS_UNDO_DROPPED, kUndoDropped},
                 {IDS_UNDO_RESTART_NOW, kUndoRestartNow}};
    for (const auto& t : texts)
        EXPECT_EQ(t.text, host.LoadText(t.id)) << "string " << t.id;
}

TEST_F(UpdaterRunTest, ASecondCopyEndsSilently)
{
    host.firstCopy = false;
    EXPECT_TRUE(Run().empty());
    EXPECT_TRUE(host.libraryCalls.empty());
    // The check for another copy comes first, before the machine is probed for write access.
    EXPECT_EQ(0, host.probes);
}

TEST_F(UpdaterRunTest, WithoutControlFileTheDefaultLibraryIsCalled)
{
    EXPECT_EQ((std::vector<Box>{{kNothing, kTitle, MB_SYSTEMMODAL}}), Run());
    ASSERT_EQ(1u, host.libraryCalls.size());
    EXPECT_EQ(dir.File("Vtswap.dll"), host.libraryCalls[0]);
    // The library is told the control file's path even though no such file exists here.
    EXPECT_EQ(dir.File("Vtrefresh.ini"), host.calledControlFile);
    EXPECT_EQ(kTitle, host.calledTitle);
}

TEST_F(UpdaterRunTest, TitleAndDllNameFromTheControlFile)
{
    struct Case { const char* control; const char* caption; const char* library; };
    // The name has 260 + 4 = 264 characters. The string must outlive the loop, since its case
    // keeps a bare pointer into it.
    const std::string longName = "[Control]\r\nDllName=" + std::string(260, 'n') + ".dll\r\n";
    const Case cases[] = {
        {"[Control]\r\nTitle=My Update\r\n", "My Update", "Vtswap.dll"},
        {"[Control]\r\nTitle=\r\n", kTitle, "Vtswap.dll"},          // empty: caption stays
        {"[Control]\r\nDllName=other.dll\r\n", kTitle, "other.dll"},
        {"[Control]\r\nDllName=\r\n", kTitle, nullptr},              // empty: nothing loaded
        {longName.c_str(), kTitle, nullptr},                         // too long: nothing loaded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        host = ScriptedHost();
        host.programPath = dir.File("Vtrefresh.exe");
        WriteControl(c.control);
        EXPECT_EQ((std::vector<Box>{{kNothing, c.caption, MB_SYSTEMMODAL}}), Run());
        // A null library stands for a run that calls none, yet ends with the same box as one in
        // which the library found nothing.
        if (c.library == nullptr) {
            EXPECT_TRUE(host.libraryCalls.empty());
        } else {
            ASSERT_EQ(1u, host.libraryCalls.size());
            EXPECT_EQ(dir.File(c.library), host.libraryCalls[0]);
            EXPECT_EQ(c.caption, host.calledTitle);
        }
    }
}

TEST_F(UpdaterRunTest, RefusedWriteAccessOnNtStopsBeforeTheLibrary)
{
    WriteControl("[Control]\r\nTitle=My Update\r\n");
    host.mayWriteMachine = false;
    // The caption shows that the control file is read before the probe. This box lacks
    // MB_SYSTEMMODAL, unlike the failure box after a library call.
    EXPECT_EQ((std::vector<Box>{{kFailed, "My Update", MB_ICONEXCLAMATION}}), Run());
    EXPECT_TRUE(host.libraryCalls.empty());
}

TEST_F(UpdaterRunTest, TheWriteAccessProbeIsForTheNtPlatformOnly)
{
    host.nt = false;
    // Would stop the run on NT; here the probe is never asked, so the library's result decides.
    host.mayWriteMachine = false;
    host.result = 1;
    EXPECT_EQ((std::vector<Box>{{kDone, kTitle, MB_SYSTEMMODAL}}), Run());
    EXPECT_EQ(0, host.probes);

    host = ScriptedHost();
    host.programPath = dir.File("Vtrefresh.exe");
    host.result = 1;
    Run();
    EXPECT_EQ(1, host.probes);
}

TEST_F(UpdaterRunTest, EachResultHasItsBox)
{
    struct Case { int result; int restart; Box box; };
    const Case cases[] = {
        {0, 0, {kNothing, kTitle, MB_SYSTEMMODAL}},
        {0, 1, {kNothing, kTitle, MB_SYSTEMMODAL}},
        {1, 0, {kDone, kTitle, MB_SYSTEMMODAL}},
        {2, 0, {kFailed, kTitle, MB_SYSTEMMODAL | MB_ICONEXCLAMATION}},
        {-1, 0, {kFailed, kTitle, MB_SYSTEMMODAL | MB_ICONEXCLAMATION}},
        {7, 0, {kFailed, kTitle, MB_SYSTEMMODAL | MB_ICONEXCLAMATION}},
    };
    for (const Case& c : cases) {
        host = ScriptedHost();
        host.programPath = dir.File("Vtrefresh.exe");
        host.result = c.result;
        host.restart = c.restart;
        EXPECT_EQ(std::vector<Box>{c.box}, Run()) << "result " << c.result;
        EXPECT_EQ(0, host.restartRequests);
    }
}

// Result 2 with the restart flag: the run failed and was taken back, but what
// files in use held is put back only by the next restart. The restart is
// offered after the failure, or made as the switches ask; the run failed
// whatever the answer.
TEST_F(UpdaterRunTest, AFailedRunThatWaitsForTheRestartOffersIt)
{
    const Box failed{kFailed, kTitle, MB_SYSTEMMODAL | MB_ICONEXCLAMATION};
    const Box ask{kRestartToPutBack, kTitle, MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO};
    const Box later{kLater, kTitle, MB_OK};
    struct Case {
        const char* name;
        vt::CRunSwitches switches;
        int answer;
        std::vector<Box> boxes;
        int restartRequests;
    };
    vt::CRunSwitches norestart;
    norestart.noRestart = true;
    vt::CRunSwitches force;
    force.forceRestart = true;
    vt::CRunSwitches quiet;
    quiet.quiet = true;
    const Case cases[] = {
        {"yes", vt::CRunSwitches(), IDYES, {failed, ask}, 1},
        {"no", vt::CRunSwitches(), IDNO, {failed, ask, later}, 0},
        {"/norestart", norestart, 0, {failed, later}, 0},
        {"/forcerestart", force, 0, {failed}, 1},
        {"/quiet", quiet, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host = ScriptedHost();
        host.programPath = dir.File("Vtrefresh.exe");
        host.result = 2;
        host.restart = 1;
        host.answers = {IDOK, c.answer};
        EXPECT_EQ(c.boxes, Run(c.switches));
        EXPECT_EQ(c.restartRequests, host.restartRequests);
        EXPECT_EQ(vt::kExitFailed, exitCode);
    }
}

// The restart dialog after result 1 with a restart flag.
TEST_F(UpdaterRunTest, RestartDialogBranches)
{
    const Box ask{kRestartNow, kTitle, MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO};
    const Box later{kLater, kTitle, MB_OK};
    const Box cannot{kCannotRestart, kTitle, MB_SETFOREGROUND | MB_ICONEXCLAMATION};
    // An answer of 0 is what a message box returns when it could not be shown. It is neither yes
    // nor no, so no restart is requested and the reminder for later does not follow.
    struct Case {
        const char* name;
        bool nt;
        int answer;
        bool privilegeGranted;
        bool restartAccepted;
        std::vector<Box> boxes;
        int privilegeRequests;
        int restartRequests;
    };
    // A refused privilege does not end the attempt: the restart is requested all the same. Each
    // refusal brings its own box, so with both refused the same text appears twice. On 9x the
    // privilege is not requested at all, so its refusal has no effect there.
    const Case cases[] = {
        {"no", true, IDNO, true, true, {ask, later}, 0, 0},
        {"box not shown", true, 0, true, true, {ask}, 0, 0},
        {"yes, quiet", true, IDYES, true, true, {ask}, 1, 1},
        {"yes, privilege refused", true, IDYES, false, true, {ask, cannot}, 1, 1},
        {"yes, everything refused", true, IDYES, false, false, {ask, cannot, cannot}, 1, 1},
        {"yes, request refused", true, IDYES, true, false, {ask, cannot}, 1, 1},
        {"yes on 9x", false, IDYES, false, true, {ask}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host = ScriptedHost();
        host.programPath = dir.File("Vtrefresh.exe");
        host.nt = c.nt;
        host.result = 1;
        // Any flag other than 0 asks for the restart; 2 shows that the program does not compare
        // with 1.
        host.restart = 2;
        host.answers = {c.answer};
        host.privilegeGranted = c.privilegeGranted;
        host.restartAccepted = c.restartAccepted;
        EXPECT_EQ(c.boxes, Run());
        EXPECT_EQ(c.privilegeRequests, host.privilegeRequests);
        EXPECT_EQ(c.restartRequests, host.restartRequests);
    }
}

// Removes a key of the machine and everything below it.
void RemoveMachineKeyTree(const std::string& subkey)
{
    if (vt::CRegKey key = vt::OpenRegKey(HKEY_LOCAL_MACHINE, subkey.c_str(), KEY_ALL_ACCESS)) {
        char name[MAX_PATH];
        while (vt::EnumRegSubkey(key.Get(), 0, name, sizeof name))
            RemoveMachineKeyTree(subkey + "\\" + name);
    }
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, subkey.c_str());
}

// The machine's generation 2 build version, which the program reads from the
// real HKEY_LOCAL_MACHINE of the test prefix: the keys made for it go again, a
// value that was there gets its text back.
class MachineBuildVersion {
public:
    MachineBuildVersion()
    {
        const std::string key = vt::kGen2BuildVersionKey;
        size_t at = 0;
        do {
            at = key.find('\\', at + 1);
            const std::string up = key.substr(0, at);
            if (!vt::OpenRegKey(HKEY_LOCAL_MACHINE, up.c_str(), KEY_READ)) {
                m_made = up;
                return;
            }
        } while (at != std::string::npos);
        m_old = Read();
    }
    ~MachineBuildVersion()
    {
        if (!m_made.empty()) {
            RemoveMachineKeyTree(m_made);
        } else if (m_old == kNoVersion) {
            if (vt::CRegKey key = vt::OpenRegKey(HKEY_LOCAL_MACHINE, vt::kGen2BuildVersionKey,
                                                 KEY_ALL_ACCESS))
                static_cast<void>(vt::DeleteRegValue(key.Get(), ""));
        } else {
            Set(m_old);
        }
    }
    MachineBuildVersion(const MachineBuildVersion&) = delete;
    MachineBuildVersion& operator=(const MachineBuildVersion&) = delete;

    void Set(const std::string& version) const
    {
        HKEY made = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, vt::kGen2BuildVersionKey, 0,
                                                 nullptr, 0, KEY_ALL_ACCESS, nullptr, &made,
                                                 nullptr));
        const vt::CRegKey key(made);
        ASSERT_TRUE(vt::WriteRegDefaultText(key.Get(), version.c_str()));
    }
    static std::string Read()
    {
        const vt::CRegKey key =
            vt::OpenRegKey(HKEY_LOCAL_MACHINE, vt::kGen2BuildVersionKey, KEY_READ);
        char version[vt::kBuildVersionSize];
        if (!key || vt::ReadRegText(key.Get(), "", version, sizeof version) != vt::RegRead::Ok)
            return kNoVersion;
        return version;
    }

private:
    static constexpr const char* kNoVersion = "<none>";
    std::string m_made;  // the highest key made for the test; empty when all were there
    std::string m_old;   // the text it had
};

class UndoRunTest : public ScriptedProgramTest {
protected:
    void SetUp() override
    {
        ScriptedProgramTest::SetUp();
        // A generation 1 key would take the letter in the place of the one set here.
        ASSERT_FALSE(vt::OpenRegKey(HKEY_LOCAL_MACHINE, vt::kGen1BuildVersionKey, KEY_READ));
    }
    // What the run hands the library must not reach the next test's library.
    void TearDown() override
    {
        vt::HandUndoToLibrary(vt::UndoAsk::None);
        vt::HandSwitchesToLibrary(false, std::string());
    }

    // The outcome lines of the run's record.
    std::string Outcome() const
    {
        const std::string record = vt_test::ReadFile(dir.File("run.log"));
        const size_t outcome = record.find("\r\noutcome\r\n");
        return outcome == std::string::npos ? std::string() : record.substr(outcome);
    }

    MachineBuildVersion machine;
};

// Each result of the library's /undo, /dropundo and /keepundo runs: the boxes,
// the restart, the exit code, and the letter: taken off only after the update
// was taken back, never after its undo set was merely removed, stamped as ever
// after an update that keeps one.
TEST_F(UndoRunTest, EachResultHasItsBoxesCodeAndLetter)
{
    const Box done{kUndoDone, kTitle, MB_SYSTEMMODAL};
    const Box failed{kUndoFailed, kTitle, MB_SYSTEMMODAL | MB_ICONEXCLAMATION};
    const Box nothing{kNothingToUndo, kTitle, MB_SYSTEMMODAL};
    const Box dropped{kUndoDropped, kTitle, MB_SYSTEMMODAL};
    const Box updateFailed{kFailed, kTitle, MB_SYSTEMMODAL | MB_ICONEXCLAMATION};
    const Box updateDone{kDone, kTitle, MB_SYSTEMMODAL};
    const Box ask{kUndoRestartNow, kTitle, MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO};
    const Box askPutBack{kRestartToPutBack, kTitle, MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO};
    const Box later{kLater, kTitle, MB_OK};
    const std::string takenOff = "letter: b taken off the build version";
    const std::string notTakenOff = "letter: b not taken off: the update was not taken back";
    const std::string untouched = "letter: not touched (/dropundo takes nothing back)";
    struct Case {
        const char* what;
        const char* switches;
        int result;
        int restart;
        std::deque<int> answers;
        std::vector<Box> boxes;
        int restartRequests;
        int code;
        const char* before;  // the build version
        const char* after;
        std::string letterLine;
        bool libraryLoads = true;
    };
    const Case cases[] = {
        {"taken back", "/undo", 1, 0, {}, {done}, 0, vt::kExitDone, "4010b", "4010", takenOff},
        {"taken back, the restart accepted", "/undo", 1, 1, {IDYES}, {ask}, 1,
         vt::kExitRestartStarted, "4010b", "4010", takenOff},
        {"taken back, the restart declined", "/undo", 1, 1, {IDNO}, {ask, later}, 0,
         vt::kExitRestartPending, "4010b", "4010", takenOff},
        {"taken back, /norestart", "/undo /norestart", 1, 1, {}, {done, later}, 0,
         vt::kExitRestartPending, "4010b", "4010", takenOff},
        {"taken back, /forcerestart", "/undo /forcerestart", 1, 1, {}, {}, 1,
         vt::kExitRestartStarted, "4010b", "4010", takenOff},
        {"taken back, unattended", "/undo /quiet /norestart", 1, 1, {}, {}, 0,
         vt::kExitRestartPending, "4010b", "4010", takenOff},
        {"taken back, a later update's letter last", "/undo", 1, 0, {}, {done}, 0,
         vt::kExitDone, "4010bc", "4010bc",
         "letter: b not taken off: it is not the build version's last letter"},
        {"failed", "/undo", 2, 0, {}, {failed}, 0, vt::kExitFailed, "4010b", "4010b", notTakenOff},
        {"failed, put back at the restart", "/undo", 2, 1, {IDOK, IDYES}, {failed, askPutBack}, 1,
         vt::kExitFailed, "4010b", "4010b", notTakenOff},
        {"failed, put back at the restart, /norestart", "/undo /norestart", 2, 1, {},
         {failed, later}, 0, vt::kExitFailed, "4010b", "4010b", notTakenOff},
        {"a result no library gives", "/undo", 7, 0, {}, {failed}, 0, vt::kExitFailed, "4010b",
         "4010b", notTakenOff},
        {"nothing kept", "/undo", vt::kNothingKept, 1, {}, {nothing}, 0, vt::kExitNothingKept,
         "4010b", "4010b", notTakenOff},
        {"nothing applied", "/undo", 0, 0, {}, {nothing}, 0, vt::kExitNothingKept, "4010b",
         "4010b", notTakenOff},
        {"no library to call", "/undo", 1, 0, {}, {nothing}, 0, vt::kExitNoControlFile, "4010b",
         "4010b", notTakenOff, false},
        {"removed", "/dropundo", 1, 0, {}, {dropped}, 0, vt::kExitDone, "4010b", "4010b",
         untouched},
        {"removed, whatever the restart flag", "/dropundo /forcerestart", 1, 1, {}, {dropped}, 0,
         vt::kExitDone, "4010b", "4010b", untouched},
        {"none to remove", "/dropundo", vt::kNothingKept, 0, {}, {nothing}, 0,
         vt::kExitNothingKept, "4010b", "4010b", untouched},
        {"cannot be removed", "/dropundo", 2, 1, {}, {updateFailed}, 0, vt::kExitFailed, "4010b",
         "4010b", untouched},
        {"applied, a set kept", "/keepundo", 1, 0, {}, {updateDone}, 0, vt::kExitDone, "4010",
         "4010b", "letter: b stamped on the build version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        host.result = c.result;
        host.restart = c.restart;
        host.answers = c.answers;
        host.libraryLoads = c.libraryLoads;
        machine.Set(c.before);
        DeleteFileA(dir.File("run.log").c_str());
        WriteControl("[Control]\r\nLogFile=run.log\r\nVersionAddChar=b\r\n");
        const vt::CRunSwitches switches = vt::ParseRunSwitches(c.switches);
        EXPECT_EQ(c.boxes, Run(switches));
        EXPECT_EQ(c.restartRequests, host.restartRequests);
        EXPECT_EQ(c.code, exitCode);
        EXPECT_EQ(c.after, machine.Read());
        EXPECT_EQ(vt::UndoAskOf(switches), vt::UndoAskOfRun());
        const std::string outcome = Outcome();
        EXPECT_NE(std::string::npos, outcome.find("\r\n  " + c.letterLine + "\r\n")) << outcome;
        EXPECT_NE(std::string::npos,
                  outcome.find("  exit code: " + std::to_string(c.code) + " (" +
                               vt::ExitCodeMeaning(c.code) + ")"))
            << outcome;
    }
}

// The record's first outcome line tells which kind of run it was, before
// anything that could stop it.
TEST_F(UndoRunTest, TheRecordNamesTheKindOfRun)
{
    const struct {
        const char* switches;
        const char* line;  // empty: none
    } cases[] = {
        {"", ""},
        {"/undo", "run: taking the update back (/undo)"},
        {"/keepundo", "run: keeping an undo set (/keepundo)"},
        {"/dropundo /quiet", "run: removing the undo set (/dropundo)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.switches);
        Reset();
        host.mayWriteMachine = false;
        DeleteFileA(dir.File("run.log").c_str());
        WriteControl("[Control]\r\nLogFile=run.log\r\n");
        Run(vt::ParseRunSwitches(c.switches));
        EXPECT_EQ(vt::kExitFailed, exitCode);
        EXPECT_TRUE(host.libraryCalls.empty());
        const std::string stopped = "  stopped: no right to change the machine's settings\r\n";
        const std::string first = std::string(c.line).empty() ? stopped
                                                              : "  " + std::string(c.line) + "\r\n";
        EXPECT_EQ(0u, Outcome().find("\r\noutcome\r\n" + first)) << Outcome();
    }
}

// A command line that is refused hands the library no ask: one inherited from
// whoever started the program is cleared like the other switches.
TEST_F(UndoRunTest, ARefusedCommandLineHandsNoAsk)
{
    vt::HandUndoToLibrary(vt::UndoAsk::Undo);
    Run(vt::ParseRunSwitches("/undo /dropundo /quiet"));
    EXPECT_EQ(vt::kExitBadCommandLine, exitCode);
    EXPECT_TRUE(host.libraryCalls.empty());
    EXPECT_EQ(vt::UndoAsk::None, vt::UndoAskOfRun());
}

// Taking the letter off, from the one place the stamp puts it, under a scratch
// key standing in for the machine's root.
class UnstampLetterTest : public testing::Test {
protected:
    UnstampLetterTest()
        : root("Software\\VtUnitTests\\Unstamp"),
          machine(vt::OpenRegKey(HKEY_CURRENT_USER, root.Subkey().c_str(), KEY_ALL_ACCESS))
    {
    }

    std::string Version(const char* key) const
    {
        const vt::CRegKey open = vt::OpenRegKey(machine.Get(), key, KEY_READ);
        char version[vt::kBuildVersionSize];
        if (!open || vt::ReadRegText(open.Get(), "", version, sizeof version) != vt::RegRead::Ok)
            return "<none>";
        return version;
    }

    vt_test::TempRegKey root;
    vt::CRegKey machine;
    TempDir product;
};

TEST_F(UnstampLetterTest, TheBuildVersionKeysInTheirOrder)
{
    using vt::LetterStamp;
    struct Case {
        const char* gen1;  // null: no key
        const char* gen2;
        char letter;
        LetterStamp stamp;
        const char* gen1After;
        const char* gen2After;
    } const cases[] = {
        {nullptr, "3200b", 'b', LetterStamp::TakenOff, "<none>", "3200"},
        {nullptr, "3200ab", 'b', LetterStamp::TakenOff, "<none>", "3200a"},
        {nullptr, "3200bb", 'b', LetterStamp::TakenOff, "<none>", "3200b"},
        {nullptr, "b", 'b', LetterStamp::TakenOff, "<none>", ""},  // as the stamp left it
        {nullptr, "3200ba", 'b', LetterStamp::NotLast, "<none>", "3200ba"},
        {nullptr, "3200B", 'b', LetterStamp::NotLast, "<none>", "3200B"},
        {nullptr, "3200", 'b', LetterStamp::NotLast, "<none>", "3200"},
        {nullptr, "", 'b', LetterStamp::NotLast, "<none>", ""},
        {nullptr, "3200b", '\0', LetterStamp::NoLetter, "<none>", "3200b"},
        // The first key that opens is the only place tried, as for the stamp.
        {"3100b", "3200b", 'b', LetterStamp::TakenOff, "3100", "3200b"},
        {"3100", "3200b", 'b', LetterStamp::NotLast, "3100", "3200b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.gen1 != nullptr ? c.gen1 : "no key") + " / " + c.gen2 +
                     " / letter " + (c.letter != '\0' ? std::string(1, c.letter) : "none"));
        RegDeleteKeyA(machine.Get(), vt::kGen1BuildVersionKey);
        if (c.gen1 != nullptr)
            root.SetText(vt::kGen1BuildVersionKey, "", c.gen1);
        root.SetText(vt::kGen2BuildVersionKey, "", c.gen2);
        EXPECT_EQ(c.stamp, vt::UnstampVersionChar(c.letter, machine.Get()));
        EXPECT_EQ(c.gen1After, Version(vt::kGen1BuildVersionKey));
        EXPECT_EQ(c.gen2After, Version(vt::kGen2BuildVersionKey));
    }
}

TEST_F(UnstampLetterTest, AKeyWithoutDefaultValueEndsTheStep)
{
    root.SetText(vt::kGen2BuildVersionKey, "Other", "x");
    root.SetText(vt::kGen3CommonKey, vt::kProgramFolderValue, product.Path());
    const std::string about = "[Version]\r\nRelease=4011b\r\n";
    product.Write("VtAbout.ini", about);
    EXPECT_EQ(vt::LetterStamp::NoBuildVersion, vt::UnstampVersionChar('b', machine.Get()));
    EXPECT_EQ(about, vt_test::ReadFile(product.File("VtAbout.ini")));  // not tried
}

// Without a Build Version key the About file's Release loses its last byte,
// and not another changes: the file is one byte shorter.
TEST_F(UnstampLetterTest, TheAboutFileLosesTheLetterAlone)
{
    using vt::LetterStamp;
    struct Case {
        std::string text;
        LetterStamp stamp;
        std::string after;
    } const cases[] = {
        {"; about\r\n[Version]\r\nRelease=\"4011ab\"\r\nName=x\r\n", LetterStamp::TakenOff,
         "; about\r\n[Version]\r\nRelease=\"4011a\"\r\nName=x\r\n"},
        {"[Version]\nRelease = 4011b", LetterStamp::TakenOff, "[Version]\nRelease = 4011"},
        {"[Version]\r\nRelease=4011ba\r\n", LetterStamp::NotLast,
         "[Version]\r\nRelease=4011ba\r\n"},
        {"[Version]\r\nName=x\r\n", LetterStamp::NoBuildVersion, "[Version]\r\nName=x\r\n"},
    };
    root.SetText(vt::kGen3CommonKey, vt::kProgramFolderValue, product.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string about = product.Write("VtAbout.ini", c.text);
        EXPECT_EQ(c.stamp, vt::UnstampVersionChar('b', machine.Get()));
        EXPECT_EQ(c.after, vt_test::ReadFile(about));
    }
    DeleteFileA(product.File("VtAbout.ini").c_str());
    EXPECT_EQ(LetterStamp::NoBuildVersion, vt::UnstampVersionChar('b', machine.Get()));
}

} // namespace
