#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "common/exit_codes.h"
#include "program/messages.h"
#include "program/updater_program.h"
#include "tests/unit/fixtures.h"
#include "tests/unit/scripted_host.h"

namespace {

using vt_test::TempDir;
using namespace vt_test::host;

class UpdaterRunTest : public ScriptedProgramTest {};

TEST_F(UpdaterRunTest, TheStringTableHoldsTheTextsExactly)
{
    const char* texts[] = {kTitle, kFailed, kRestartNow, kCannotRestart, kDone, kLater, kNothing};
    for (UINT id = IDS_TITLE; id <= IDS_NOTHING_TO_UPDATE; ++id)
        EXPECT_EQ(texts[id - 1], host.LoadText(id)) << "string " << id;
}

TEST_F(UpdaterRunTest, ASecondCopyEndsSilently)
{
    host.firstCopy = false;
    EXPECT_TRUE(Run().empty());
    EXPECT_TRUE(host.libraryCalls.empty());
    EXPECT_EQ(0, host.probes);
}

TEST_F(UpdaterRunTest, WithoutControlFileTheDefaultLibraryIsCalled)
{
    EXPECT_EQ((std::vector<Box>{{kNothing, kTitle, MB_SYSTEMMODAL}}), Run());
    ASSERT_EQ(1u, host.libraryCalls.size());
    EXPECT_EQ(dir.File("Vtswap.dll"), host.libraryCalls[0]);
    EXPECT_EQ(dir.File("Vtrefresh.ini"), host.calledControlFile);
    EXPECT_EQ(kTitle, host.calledTitle);
}

TEST_F(UpdaterRunTest, TitleAndDllNameFromTheControlFile)
{
    struct Case { const char* control; const char* caption; const char* library; };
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
    EXPECT_EQ((std::vector<Box>{{kFailed, "My Update", MB_ICONEXCLAMATION}}), Run());
    EXPECT_TRUE(host.libraryCalls.empty());
}

TEST_F(UpdaterRunTest, TheWriteAccessProbeIsForTheNtPlatformOnly)
{
    host.nt = false;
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
        host.restart = 2;
        host.answers = {c.answer};
        host.privilegeGranted = c.privilegeGranted;
        host.restartAccepted = c.restartAccepted;
        EXPECT_EQ(c.boxes, Run());
        EXPECT_EQ(c.privilegeRequests, host.privilegeRequests);
        EXPECT_EQ(c.restartRequests, host.restartRequests);
    }
}

} // namespace
