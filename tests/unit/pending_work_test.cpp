// The work pending for the restart as the sweep, the plans and Vtcheck read it
// from the machine: both values of the delayed moves, then Wininit.ini.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/restart/pending_work.h"
#include "tests/unit/delayed_moves_fixture.h"
#include "tests/unit/run_fixture.h"

namespace {

using vt_test::MoveValue;
using PendingWorkOnTheMachine = vt_test::DelayedMovesOnTheMachine;

std::vector<std::string> Lines(const vt::CPendingWork& pending)
{
    std::vector<std::string> lines;
    for (const vt::CPendingMovePair& move : pending.moves)
        lines.push_back(move.source + " -> " + move.target + (move.wininit ? " (Wininit.ini)" : ""));
    return lines;
}

TEST_F(PendingWorkOnTheMachine, BothListsAreReadInTheRestartsOrder)
{
    vt_test::RunFixture f;
    Set(MoveValue({L"\\??\\C:\\A\\0_a.dll", L"!\\??\\C:\\A\\a.dll", L"\\??\\C:\\T\\gone.tmp", L""}));
    Set(MoveValue({L"\\??\\C:\\B\\x.new", L"\\??\\C:\\B\\x.dll"}), kSecond);
    f.windows.Write("Wininit.ini", "[Rename]\r\nC:\\W\\A.DLL=C:\\W\\0_A.DLL\r\nNUL=C:\\W\\DEL.TMP\r\n");

    const vt::CPendingWork pending = vt::ReadPendingWork(f.context);
    EXPECT_EQ("", pending.unreadable);
    EXPECT_EQ((std::vector<std::string>{
                  "C:\\A\\0_a.dll -> C:\\A\\a.dll",
                  "C:\\T\\gone.tmp -> ",
                  "C:\\B\\x.new -> C:\\B\\x.dll",
                  "C:\\W\\0_A.DLL -> C:\\W\\A.DLL (Wininit.ini)",
                  "C:\\W\\DEL.TMP ->  (Wininit.ini)",
              }),
              Lines(pending));
}

// The 95 family's start carries out Wininit.ini alone: a delayed move in the
// registry there is no work of its restart.
TEST_F(PendingWorkOnTheMachine, The95FamilyHasWininitIniAlone)
{
    vt_test::RunFixture f;
    f.context.winVer = 0x02;
    f.context.ntPlatform = false;
    Set(MoveValue({L"\\??\\C:\\A\\0_a.dll", L"!\\??\\C:\\A\\a.dll"}));
    f.windows.Write("Wininit.ini", "[Rename]\r\nC:\\W\\A.DLL=C:\\W\\0_A.DLL\r\n");

    const vt::CPendingWork pending = vt::ReadPendingWork(f.context);
    EXPECT_EQ("", pending.unreadable);
    EXPECT_EQ(std::vector<std::string>{"C:\\W\\0_A.DLL -> C:\\W\\A.DLL (Wininit.ini)"},
              Lines(pending));
}

// A path the code page cannot spell is still work the restart does: it is
// named as the registry's ANSI functions name it, which is what the sweep and
// the plans have always compared.
TEST_F(PendingWorkOnTheMachine, PathsAreSpelledAsTheAnsiFunctionsSpellThem)
{
    vt_test::RunFixture f;
    const std::vector<std::wstring> texts = {
        L"\\??\\C:\\Donn\u00e9es\\\u4e2d\u2713.tmp", L"!\\??\\C:\\Donn\u00e9es\\\u4e2d\u2713.dll",
        L"\\??\\C:\\App\\0_\u0101.dll", L"!\\??\\C:\\App\\a.dll",
        L"\\??\\C:\\App\\\u00e9t\u00e9.tmp", L""};
    Set(MoveValue(texts));

    // The value as the ANSI functions give it: its texts in the code page.
    DWORD bytes = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(session.Get(), "PendingFileRenameOperations", nullptr,
                                              nullptr, nullptr, &bytes));
    std::vector<char> data(bytes + 2, '\0');
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryValueExA(session.Get(), "PendingFileRenameOperations", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(data.data()), &bytes));
    std::vector<std::string> ansi;
    for (size_t at = 0; ansi.size() < texts.size(); at += ansi.back().size() + 1)
        ansi.emplace_back(&data[at]);
    const auto path = [](const std::string& text) {
        const std::string unmarked = !text.empty() && text[0] == '!' ? text.substr(1) : text;
        return unmarked.compare(0, 4, "\\??\\") == 0 ? unmarked.substr(4) : unmarked;
    };

    const vt::CPendingWork pending = vt::ReadPendingWork(f.context);
    ASSERT_EQ(3u, pending.moves.size());
    for (size_t i = 0; i < pending.moves.size(); ++i) {
        EXPECT_EQ(path(ansi[2 * i]), pending.moves[i].source) << i;
        EXPECT_EQ(path(ansi[2 * i + 1]), pending.moves[i].target) << i;
    }
}

} // namespace
