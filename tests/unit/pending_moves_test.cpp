// A file replaced now on the NT family takes back the move onto it that an
// earlier run of this updater left for the restart, and nothing else of the
// value that every installer shares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/act/pending_moves.h"
#include "engine/act/staging_list.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "tests/unit/run_fixture.h"

namespace {

using vt_test::ReadFile;
using vt_test::RunFixture;
using vt_test::TempDir;

// The bytes of a REG_MULTI_SZ value: each text and its zero, then the zero
// that ends the list.
std::vector<BYTE> Value(const std::vector<std::wstring>& texts, bool ended = true)
{
    std::vector<BYTE> bytes;
    auto add = [&bytes](wchar_t unit) {
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>((unit >> 8) & 0xFF));
    };
    for (const std::wstring& text : texts) {
        for (wchar_t unit : text)
            add(unit);
        add(0);
    }
    if (ended)
        add(0);
    return bytes;
}

// The value as readable text, for a failure's message.
std::string Show(const std::vector<BYTE>& bytes)
{
    std::string shown;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned unit = bytes[i] | (bytes[i + 1] << 8);
        if (unit == 0)
            shown += "|";
        else if (unit < 0x80)
            shown += static_cast<char>(unit);
        else
            shown += "<" + std::to_string(unit) + ">";
    }
    if (bytes.size() % 2 != 0)
        shown += "<odd byte>";
    return shown;
}

const std::wstring kOurs = L"\\??\\C:\\App\\0_a.dll";
const std::wstring kOursToo = L"\\??\\C:\\App\\1_a.dll";
const std::wstring kOnto = L"!\\??\\C:\\App\\a.dll";
const std::wstring kOntoPlain = L"\\??\\C:\\App\\a.dll";
// Another installer's, with characters no ANSI code page holds.
const std::wstring kTheirs = L"\\??\\C:\\Donn\u00e9es\\\u4e2d\u2713.tmp";
const std::wstring kTheirsTo = L"!\\??\\C:\\Donn\u00e9es\\\u4e2d\u2713.dll";

TEST(PendingMoves, OnlyOurMovesOntoTheTargetLeaveTheValue)
{
    const std::vector<std::string> ours = {"C:\\App\\0_a.dll", "C:\\App\\1_a.dll",
                                           "C:\\App\\0_b.dll"};
    struct Case {
        const char* what;
        std::vector<BYTE> before;
        std::vector<BYTE> after;
        std::vector<std::string> removed;
    };
    const Case cases[] = {
        {"ours alone", Value({kOurs, kOnto}), Value({}), {"C:\\App\\0_a.dll"}},
        {"ours among others, before and after, with a delete",
         Value({kTheirs, kTheirsTo, kOurs, kOnto, L"\\??\\C:\\Tmp\\gone.tmp", L""}),
         Value({kTheirs, kTheirsTo, L"\\??\\C:\\Tmp\\gone.tmp", L""}),
         {"C:\\App\\0_a.dll"}},
        {"without the '!' before the target", Value({kOurs, kOntoPlain, kTheirs, kTheirsTo}),
         Value({kTheirs, kTheirsTo}), {"C:\\App\\0_a.dll"}},
        {"another case", Value({L"\\??\\c:\\app\\0_A.DLL", L"!\\??\\C:\\APP\\A.Dll"}), Value({}),
         {"c:\\app\\0_A.DLL"}},
        {"two of ours onto it", Value({kOurs, kOnto, kTheirs, kTheirsTo, kOursToo, kOnto}),
         Value({kTheirs, kTheirsTo}), {"C:\\App\\0_a.dll", "C:\\App\\1_a.dll"}},
        {"a delete of our copy stays", Value({kOurs, L""}), Value({kOurs, L""}), {}},
        {"another's file onto the same target stays",
         Value({L"\\??\\C:\\Setup\\a.new", kOnto}), Value({L"\\??\\C:\\Setup\\a.new", kOnto}), {}},
        {"our copy onto another target stays",
         Value({L"\\??\\C:\\App\\0_b.dll", L"!\\??\\C:\\App\\b.dll"}),
         Value({L"\\??\\C:\\App\\0_b.dll", L"!\\??\\C:\\App\\b.dll"}), {}},
        {"a name only alike in the ANSI code page stays",
         Value({L"\\??\\C:\\App\\0_\u0101.dll", kOnto}),
         Value({L"\\??\\C:\\App\\0_\u0101.dll", kOnto}), {}},
        {"a value cut short in our pair stays whole", Value({kTheirs, kTheirsTo, kOurs}, false),
         Value({kTheirs, kTheirsTo, kOurs}, false), {}},
        {"bytes after the end of the list stay",
         [] {
             std::vector<BYTE> v = Value({kOurs, kOnto});
             v.push_back('x');
             return v;
         }(),
         std::vector<BYTE>({0, 0, 'x'}), {"C:\\App\\0_a.dll"}},
        {"no value", {}, {}, {}},
    };
    const vt::CCharRules rules(1252);
    for (const Case& c : cases) {
        std::vector<std::string> removed;
        const std::vector<BYTE> after =
            vt::WithoutMovesOnto(c.before, "C:\\App\\a.dll", ours, rules, &removed);
        EXPECT_EQ(c.after, after) << c.what << ": " << Show(after);
        EXPECT_EQ(c.removed, removed) << c.what;
    }
}

TEST(PendingMoves, PairsAndWhereTheirBytesLie)
{
    const std::vector<BYTE> value = Value({kTheirs, kTheirsTo, kOurs, L""});
    const std::vector<vt::CPendingMove> moves = vt::ParsePendingMoves(value);
    ASSERT_EQ(2u, moves.size());
    EXPECT_EQ(kTheirs, moves[0].source);
    EXPECT_EQ(kTheirsTo, moves[0].target);
    EXPECT_EQ(0u, moves[0].begin);
    EXPECT_EQ(moves[0].end, moves[1].begin);
    EXPECT_EQ(kOurs, moves[1].source);
    EXPECT_TRUE(moves[1].target.empty());
    EXPECT_EQ(value.size() - 2, moves[1].end);  // before the zero that ends the list
}

const char kSessionManager[] = "System\\CurrentControlSet\\Control\\Session Manager";

// The machine's own value, as the restart will read it, written and read back
// through the Unicode functions.
class PendingMovesOnTheMachine : public testing::Test {
protected:
    void SetUp() override
    {
        session = vt::OpenRegKey(HKEY_LOCAL_MACHINE, kSessionManager, KEY_ALL_ACCESS);
        ASSERT_TRUE(static_cast<bool>(session));
        RegDeleteValueA(session.Get(), "PendingFileRenameOperations");
    }
    void TearDown() override { RegDeleteValueA(session.Get(), "PendingFileRenameOperations"); }

    void Set(const std::vector<BYTE>& value)
    {
        ASSERT_TRUE(vt::WriteRegBytes(session.Get(), L"PendingFileRenameOperations",
                                      REG_MULTI_SZ, value));
    }
    std::vector<BYTE> Get(DWORD* type = nullptr)
    {
        DWORD read = 0;
        std::vector<BYTE> value;
        const vt::CSysResult got =
            vt::ReadRegBytes(session.Get(), L"PendingFileRenameOperations", read, value);
        if (type != nullptr)
            *type = got ? read : REG_NONE;
        return value;
    }

    vt::CRegKey session;
};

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
    Set(Value(texts));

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
    EXPECT_EQ(Value(others), after) << Show(after);
    EXPECT_EQ(static_cast<DWORD>(REG_MULTI_SZ), type);

    // Our move alone: the value goes with it.
    const std::string again = installed.Write("1_a.dll", "another earlier one");
    ASSERT_TRUE(vt::CStagingList(f.context).Add({{again, {}, target}}));
    Set(Value({nt(again), L"!" + nt(target)}));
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
    const std::vector<BYTE> before = Value({nt(notOurs), L"!" + nt(target)});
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
