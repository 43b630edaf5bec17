// The two lists of the work the system does at its next start, as text and
// bytes: the delayed moves' value, parsed, spelled in the code page and
// spliced so that nothing but this updater's own pairs leaves it; and
// Wininit.ini's [Rename] lines, every one of them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/restart/move_value.h"
#include "engine/restart/wininit.h"
#include "tests/unit/delayed_moves_fixture.h"

namespace {

using vt_test::MoveValue;
using vt_test::ShowMoveValue;

const std::wstring kOurs = L"\\??\\C:\\App\\0_a.dll";
const std::wstring kOursToo = L"\\??\\C:\\App\\1_a.dll";
const std::wstring kOnto = L"!\\??\\C:\\App\\a.dll";
const std::wstring kOntoPlain = L"\\??\\C:\\App\\a.dll";
// Another installer's, with characters no ANSI code page holds.
const std::wstring kTheirs = L"\\??\\C:\\Donn\u00e9es\\\u4e2d\u2713.tmp";
const std::wstring kTheirsTo = L"!\\??\\C:\\Donn\u00e9es\\\u4e2d\u2713.dll";

TEST(DelayedMovesValue, OnlyOurMovesOntoTheTargetLeaveTheValue)
{
    const std::vector<std::string> ours = {"C:\\App\\0_a.dll", "C:\\App\\1_a.dll",
                                           "C:\\App\\0_b.dll"};
    struct Case {
        const char* what;
        std::vector<BYTE> before;
        // Compared as raw bytes, so the order of the remaining pairs, the end of the list and
        // anything behind it count as well as the texts.
        std::vector<BYTE> after;
        // The sources of the pairs taken out, in the value's own spelling less the prefix: the
        // claimed C:\App\0_a.dll is reported as c:\app\0_A.DLL where the value has it so.
        std::vector<std::string> removed;
    };
    const Case cases[] = {
        {"ours alone", MoveValue({kOurs, kOnto}), MoveValue({}), {"C:\\App\\0_a.dll"}},
        {"ours among others, before and after, with a delete",
         MoveValue({kTheirs, kTheirsTo, kOurs, kOnto, L"\\??\\C:\\Tmp\\gone.tmp", L""}),
         MoveValue({kTheirs, kTheirsTo, L"\\??\\C:\\Tmp\\gone.tmp", L""}),
         {"C:\\App\\0_a.dll"}},
        {"without the '!' before the target", MoveValue({kOurs, kOntoPlain, kTheirs, kTheirsTo}),
         MoveValue({kTheirs, kTheirsTo}), {"C:\\App\\0_a.dll"}},
        {"another case", MoveValue({L"\\??\\c:\\app\\0_A.DLL", L"!\\??\\C:\\APP\\A.Dll"}),
         MoveValue({}), {"c:\\app\\0_A.DLL"}},
        {"two of ours onto it", MoveValue({kOurs, kOnto, kTheirs, kTheirsTo, kOursToo, kOnto}),
         MoveValue({kTheirs, kTheirsTo}), {"C:\\App\\0_a.dll", "C:\\App\\1_a.dll"}},
        {"a delete of our copy stays", MoveValue({kOurs, L""}), MoveValue({kOurs, L""}), {}},
        {"another's file onto the same target stays",
         MoveValue({L"\\??\\C:\\Setup\\a.new", kOnto}),
         MoveValue({L"\\??\\C:\\Setup\\a.new", kOnto}), {}},
        {"our copy onto another target stays",
         MoveValue({L"\\??\\C:\\App\\0_b.dll", L"!\\??\\C:\\App\\b.dll"}),
         MoveValue({L"\\??\\C:\\App\\0_b.dll", L"!\\??\\C:\\App\\b.dll"}), {}},
        {"a name only alike in the ANSI code page stays",
         MoveValue({L"\\??\\C:\\App\\0_\u0101.dll", kOnto}),
         MoveValue({L"\\??\\C:\\App\\0_\u0101.dll", kOnto}), {}},
        {"a value cut short in our pair stays whole",
         MoveValue({kTheirs, kTheirsTo, kOurs}, false),
         MoveValue({kTheirs, kTheirsTo, kOurs}, false), {}},
        {"bytes after the end of the list stay",
         [] {
             // Cutting the pair leaves the two zero bytes that end the list and the stray byte
             // behind them, hence 0, 0, 'x'.
             std::vector<BYTE> v = MoveValue({kOurs, kOnto});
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
        EXPECT_EQ(c.after, after) << c.what << ": " << ShowMoveValue(after);
        EXPECT_EQ(c.removed, removed) << c.what;
    }
}

// The sweep's work withdrawn: only a delayed move of the pair's source onto
// its target, spelled exactly, leaves the value.
TEST(DelayedMovesValue, WithdrawnWorkLeavesTheValue)
{
    // Source, target, and whether the pair comes from Wininit.ini. The same b.dll move stands in
    // the value in one case below and has to stay, because its pair here is marked as a [Rename]
    // line.
    const std::vector<vt::CPendingMovePair> work = {
        {"C:\\App\\0_a.dll", "C:\\App\\a.dll", false},
        {"C:\\App\\0_b.dll", "C:\\App\\b.dll", true},  // a [Rename] line: not in the value
    };
    struct Case {
        const char* what;
        std::vector<BYTE> before;
        std::vector<BYTE> after;
    };
    const Case cases[] = {
        {"the pair among others",
         MoveValue({kTheirs, kTheirsTo, L"\\??\\c:\\app\\0_A.dll", kOnto, L"\\??\\C:\\T\\x", L""}),
         MoveValue({kTheirs, kTheirsTo, L"\\??\\C:\\T\\x", L""})},
        {"a delete of the pair's source",
         MoveValue({kOurs, L""}), MoveValue({kOurs, L""})},
        {"the source onto another target",
         MoveValue({kOurs, L"!\\??\\C:\\App\\c.dll"}), MoveValue({kOurs, L"!\\??\\C:\\App\\c.dll"})},
        {"the [Rename] line's pair as a delayed move",
         MoveValue({L"\\??\\C:\\App\\0_b.dll", L"!\\??\\C:\\App\\b.dll"}),
         MoveValue({L"\\??\\C:\\App\\0_b.dll", L"!\\??\\C:\\App\\b.dll"})},
        {"a name only alike in the ANSI code page",
         MoveValue({L"\\??\\C:\\App\\0_\u0101.dll", kOnto}),
         MoveValue({L"\\??\\C:\\App\\0_\u0101.dll", kOnto})},
    };
    for (const Case& c : cases) {
        size_t taken = 0;
        const std::vector<BYTE> after = vt::WithoutPairs(c.before, work, vt::CCharRules(1252), &taken);
        EXPECT_EQ(c.after, after) << c.what << ": " << ShowMoveValue(after);
        // No case holds more than one pair to take, so a changed value means a count of 1 and an
        // unchanged one a count of 0.
        EXPECT_EQ(c.before == c.after ? 0u : 1u, taken) << c.what;
    }
}

TEST(DelayedMovesValue, PairsAndWhereTheirBytesLie)
{
    const std::vector<BYTE> value = MoveValue({kTheirs, kTheirsTo, kOurs, L""});
    const std::vector<vt::CPendingMove> moves = vt::ParsePendingMoves(value);
    ASSERT_EQ(2u, moves.size());
    EXPECT_EQ(kTheirs, moves[0].source);
    EXPECT_EQ(kTheirsTo, moves[0].target);
    // begin and end are byte offsets, with end just past the pair's last zero. Neighbouring pairs
    // touch without a gap, so cutting from begin to end removes one pair whole and leaves the
    // others joined.
    EXPECT_EQ(0u, moves[0].begin);
    EXPECT_EQ(moves[0].end, moves[1].begin);
    EXPECT_EQ(kOurs, moves[1].source);
    EXPECT_TRUE(moves[1].target.empty());
    EXPECT_EQ(value.size() - 2, moves[1].end);  // before the zero that ends the list
}

// Whoever must not remove or replace a file the restart may move reads the
// value to its last byte: a pair the splices leave alone, cut short by the end
// of the bytes, is still work the restart may do.
TEST(DelayedMovesValue, WorkTheRestartMayDoIsReadToTheEnd)
{
    using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;
    // A text whose closing zero is missing: without the list's end MoveValue still closes the text
    // with a two-byte zero, which is cut off here.
    const auto bytesOf = [](const std::wstring& text) {
        std::vector<BYTE> bytes = MoveValue({text}, false);
        bytes.resize(bytes.size() - 2);  // without the text's own zero
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<BYTE> value;
        Pairs whole;  // the pairs the splices see
        // A last pair cut short counts here too, and a missing target reads as empty, just like a
        // delete: s1, t1, s2 gives s1 onto t1 and then s2 with no target.
        Pairs toTheEnd;
    };
    const Case cases[] = {
        {"a list with a delete", MoveValue({L"s1", L"t1", L"s2", L""}),
         {{L"s1", L"t1"}, {L"s2", L""}}, {{L"s1", L"t1"}, {L"s2", L""}}},
        {"a source without its target, the list not ended", MoveValue({L"s1", L"t1", L"s2"}, false),
         {{L"s1", L"t1"}}, {{L"s1", L"t1"}, {L"s2", L""}}},
        {"a target the bytes end inside",
         [&] {
             // s1 with its zero takes 6 bytes and the unclosed t1 another 4. The splices see no
             // pair in these 10 bytes, the reading to the end sees s1 onto t1.
             std::vector<BYTE> v = MoveValue({L"s1"}, false);
             const std::vector<BYTE> t = bytesOf(L"t1");
             v.insert(v.end(), t.begin(), t.end());
             return v;
         }(),
         {}, {{L"s1", L"t1"}}},
        {"a source the bytes end inside", bytesOf(L"s1"), {}, {{L"s1", L""}}},
        {"an empty source ends the list", MoveValue({L"s1", L"t1", L"", L"s2", L"t2"}),
         {{L"s1", L"t1"}}, {{L"s1", L"t1"}}},
        {"an odd byte at the end is no text",
         [] {
             // Two closed texts of two characters make 12 bytes. The thirteenth is half a
             // character, so neither reading may make a source of it, and the complete pair counts
             // although the list has no end.
             std::vector<BYTE> v = MoveValue({L"s1", L"t1"}, false);
             v.push_back('x');
             return v;
         }(),
         {{L"s1", L"t1"}}, {{L"s1", L"t1"}}},
        {"no value", {}, {}, {}},
    };
    // Only the texts are compared here; the byte ranges are checked in the test above.
    const auto pairsOf = [](const std::vector<vt::CPendingMove>& moves) {
        Pairs pairs;
        for (const vt::CPendingMove& move : moves)
            pairs.emplace_back(move.source, move.target);
        return pairs;
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.whole, pairsOf(vt::ParsePendingMoves(c.value))) << c.what;
        EXPECT_EQ(c.toTheEnd, pairsOf(vt::ParsePendingMovesToTheEnd(c.value))) << c.what;
    }
}

TEST(DelayedMovesValue, TextsAsPathsOfTheCodePage)
{
    struct Case {
        const char* what;
        std::wstring text;
        bool target;
        UINT codePage;
        std::string path;
        bool exact;
    };
    const Case cases[] = {
        {"a source", kOurs, false, 1252, "C:\\App\\0_a.dll", true},
        {"a target with '!'", kOnto, true, 1252, "C:\\App\\a.dll", true},
        {"a target without it", kOntoPlain, true, 1252, "C:\\App\\a.dll", true},
        {"a '!' is a target's only", L"!\\??\\C:\\App\\0_a.dll", false, 1252,
         "!\\??\\C:\\App\\0_a.dll", true},
        {"no prefix", L"C:\\App\\a.dll", true, 1252, "C:\\App\\a.dll", true},
        {"a letter the code page holds", L"\\??\\C:\\Donn\u00e9es\\a", false, 1252,
         "C:\\Donn\xe9" "es\\a", true},
        {"a character it lacks", L"\\??\\C:\\\u4e2d.dll", false, 1252, "C:\\?.dll", false},
        {"a double-byte character ending in '\\'", L"\\??\\C:\\\u8868\\a.dll", false, 932,
         "C:\\\x95\\\\a.dll", true},
        {"a delete's empty target", L"", true, 1252, "", false},
    };
    for (const Case& c : cases) {
        const vt::CPendingPath spelled = vt::PendingMovePath(c.text, c.target, c.codePage);
        EXPECT_EQ(c.path, spelled.path) << c.what;
        EXPECT_EQ(c.exact, spelled.exact) << c.what;
    }
    // A look-alike is no exact spelling, whatever the code page makes of it.
    EXPECT_FALSE(vt::PendingMovePath(L"\\??\\C:\\App\\0_\u0101.dll", false, 1252).exact);
}

// Wininit.ini's [Rename] lines: every one, however long the section, from
// every section of that name; NUL as the target deletes.
TEST(WininitRenames, EveryRenameLineIsRead)
{
    std::string text = "[Rename]\r\n";
    for (int i = 0; i < 1000; ++i)
        text += "C:\\OTHER\\LONGFOLDERNAME\\F" + std::to_string(i) +
                ".DLL=C:\\OTHER\\LONGFOLDERNAME\\0_F" + std::to_string(i) + ".DLL\r\n";
    // A line with a three-digit number takes 69 bytes, so the thousand lines come to more than
    // twice this size. The check keeps the section longer than the 32,767 characters the Windows
    // profile functions return for one section, should the names above be shortened.
    ASSERT_GT(text.size(), 32u * 1024u);
    text += "nul=C:\\P\\DEL.TMP\r\n[Other]\r\nx=C:\\P\\NOT.DLL\r\n[rename]\r\n"
            "C:\\P\\A.DLL=C:\\P\\0_A.DLL\r\n";
    const std::vector<vt::CPendingMovePair> lines =
        vt::ParseWininitRenames(text, vt::CCharRules(1252));
    // The thousand lines, the delete and the one line of the second section; x= under [Other] is
    // not counted. The lower-case nul and [rename] show that case does not matter for either.
    ASSERT_EQ(1002u, lines.size());
    // A line reads target=source, so the pair takes its source from the right of the '=' and its
    // target from the left. The pairs keep the order of the text, across sections too.
    EXPECT_EQ("C:\\OTHER\\LONGFOLDERNAME\\0_F999.DLL", lines[999].source);
    EXPECT_EQ("C:\\OTHER\\LONGFOLDERNAME\\F999.DLL", lines[999].target);
    EXPECT_EQ("C:\\P\\DEL.TMP", lines[1000].source);
    // A delete has an empty target here, as it has in the delayed moves' value, and not the word
    // NUL.
    EXPECT_EQ("", lines[1000].target);
    EXPECT_EQ("C:\\P\\0_A.DLL", lines[1001].source);
    EXPECT_EQ("C:\\P\\A.DLL", lines[1001].target);
    // This mark is what makes WithoutPairs pass over such a pair when it splices the delayed
    // moves' value.
    for (const vt::CPendingMovePair& line : lines)
        EXPECT_TRUE(line.wininit);
}

} // namespace
