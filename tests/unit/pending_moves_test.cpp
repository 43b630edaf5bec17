// A file replaced now on the NT family takes back the move onto it that an
// earlier run of this updater left for the restart, and nothing else of the
// value that every installer shares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/act/pending_moves.h"
#include "engine/act/staging_list.h"
#include "platform/files.h"
#include "tests/unit/delayed_moves_fixture.h"
#include "tests/unit/run_fixture.h"

namespace {

using vt_test::MoveValue;
using vt_test::ReadFile;
using vt_test::RunFixture;
using vt_test::ShowMoveValue;
using vt_test::TempDir;

// Another installer's, with characters no ANSI code page holds.
const std::wstring kTheirs = L"\\??\\C:\\Donn\u00e9es\\\u4e2d\u2713.tmp";
const std::wstring kTheirsTo = L"!\\??\\C:\\Donn\u00e9es\\\u4e2d\u2713.dll";

using PendingMovesOnTheMachine = vt_test::DelayedMovesOnTheMachine;

TEST_F(PendingMovesOnTheMachine, AReplacementNowTakesBackOurEarlierMoveOntoIt)
{
    RunFixture f;
    TempDir installed;
    const std::string target = installed.Write("a.dll", "older, from before");
    const std::string earlier = installed.Write("0_a.dll", "an earlier update's, for the restart");
    ASSERT_TRUE(vt::CStagingList(f.context).Add({{earlier, {}, target}}));
    auto nt = [](const std::string& path) { return L"\\??\\" + std::wstring(path.begin(), path.end()); };
    const std::vector<std::wstring> others = {kTheirs, kTheirsTo, L"\\??\\C:\\Tmp\\gone.tmp", L""};
    std::vector<std::wstring> texts = {kTheirs, kTheirsTo, nt(earlier), L"!" + nt(target),
                                       L"\\??\\C:\\Tmp\\gone.tmp", L""};
    Set(MoveValue(texts));

    f.context.ntPlatform = true;
    f.context.reboot = 0;
    f.dir.Write("a.dll", "this update's");
    f.Control("[1]\r\nFile=a.dll\r\n");
    ASSERT_TRUE(f.ReplaceFiles(installed.Path()));

    EXPECT_EQ("this update's", ReadFile(target));
    EXPECT_FALSE(vt::PathExists(earlier.c_str()));
    // Its claim went with it: a file that takes the name later is not ours.
    EXPECT_EQ(std::vector<std::string>(), vt::CStagingList(f.context).Read(f.context.rules));
    DWORD type = 0;
    const std::vector<BYTE> after = Get(&type);
    EXPECT_EQ(MoveValue(others), after) << ShowMoveValue(after);
    EXPECT_EQ(static_cast<DWORD>(REG_MULTI_SZ), type);

    // Our move alone: the value goes with it.
    const std::string again = installed.Write("1_a.dll", "another earlier one");
    ASSERT_TRUE(vt::CStagingList(f.context).Add({{again, {}, target}}));
    Set(MoveValue({nt(again), L"!" + nt(target)}));
    ASSERT_TRUE(f.ReplaceFiles(installed.Path()));
    Get(&type);
    EXPECT_EQ(static_cast<DWORD>(REG_NONE), type);
    EXPECT_FALSE(vt::PathExists(again.c_str()));
}

// A move onto the target of a file this updater never listed is another's.
TEST_F(PendingMovesOnTheMachine, AMoveOfAFileNotListedStays)
{
    RunFixture f;
    TempDir installed;
    const std::string target = installed.Write("a.dll", "older");
    const std::string notOurs = installed.Write("0_a.dll", "not listed");
    auto nt = [](const std::string& path) { return L"\\??\\" + std::wstring(path.begin(), path.end()); };
    const std::vector<BYTE> before = MoveValue({nt(notOurs), L"!" + nt(target)});
    Set(before);
    f.context.ntPlatform = true;
    f.context.reboot = 0;
    f.dir.Write("a.dll", "this update's");
    f.Control("[1]\r\nFile=a.dll\r\n");
    ASSERT_TRUE(f.ReplaceFiles(installed.Path()));
    EXPECT_EQ(before, Get());
    EXPECT_EQ("not listed", ReadFile(notOurs));
}

} // namespace
