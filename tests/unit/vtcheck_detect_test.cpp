/*
 * Runs update checks against throwaway folders and a scratch registry key, and tests whether each
 * one is judged to be in place already. Most tests go through CheckFixture, whose Detect writes
 * the control text as Vtrefresh.ini, builds a report on a pretended XP machine and turns it into a
 * yes or no with one line of reason. The tables take a new fixture for each row, so no installed
 * file or registry value carries over to the next. The last two tests call the letter check and
 * the restart calculation directly, without a control file.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/product_keys.h"
#include "common/staging_claims.h"
#include "common/version_letter.h"
#include "engine/decide/after_restart.h"
#include "platform/files.h"
#include "tests/unit/sha256_text.h"
#include "tests/unit/vtcheck_fixture.h"
#include "tools/vtcheck/detection/detect.h"

namespace {

using vt_test::CheckFixture;
using vt_test::HexOf;

// [1] applies here (version 3.10) and replaces a.dll and b.dll in the product's
// folder; [2] is for version 9 and never applies.
std::string Update(const std::string& dest, const std::string& control = "")
{
    // control is joined straight onto "[1]", so a text passed in has to end its own last line with
    // CRLF, or the section header would be lost in it.
    return control + "[1]\r\nMethod=path\r\npath=" + dest +
           "\r\nAvailableVer=3\r\nFile=a.dll,b.dll\r\n"
           "[2]\r\nMethod=path\r\npath=" + dest + "\r\nAvailableVer=9\r\nFile=c.dll\r\n";
}

// One section that applies here and replaces items in dest.
std::string OneSection(const std::string& dest, const std::string& items,
                       const std::string& control = "")
{
    // items goes in as it stands, so a comma makes several items of it, and dest may be a folder
    // name such as %APPDIR% as well as a path.
    return control + "[1]\r\nMethod=path\r\npath=" + dest + "\r\nAvailableVer=3\r\nFile=" + items +
           "\r\n";
}

TEST(VtcheckDetectTest, AnUpdateIsInPlaceWhenEveryTargetHoldsItsBytesAndTheLetter)
{
    struct Case {
        const char* what;
        const char* installedA;  // null: no such file
        const char* installedB;
        const char* control;     // before the entry sections
        const char* buildVersion;  // of generation 2, or null: none
        bool unchanged;
        const char* says;        // part of the line
    };
    // The sources are "new a" and "new b" in every row. "new b and more" starts with the whole
    // source, so a comparison that stopped at the source's length would wrongly pass it. In the
    // hash row both targets already hold the right bytes, yet the answer is no, because a run
    // would fail on its source.
    const Case cases[] = {
        {"every target holds the update's bytes", "new a", "new b", "", nullptr, true,
         "the update is in place: 2 files hold its content"},
        {"one target differs", "new a", "old b", "", nullptr, false, "b.dll differs from"},
        {"one target differs only in length", "new a", "new b and more", "", nullptr, false,
         "b.dll differs from"},
        {"one target is missing", "new a", nullptr, "", nullptr, false, "b.dll is not there"},
        {"the letter is not on the build version", "new a", "new b",
         "[Control]\r\nVersionAddChar=c\r\n", "4010", false, "does not carry the letter c"},
        {"the letter is last", "new a", "new b", "[Control]\r\nVersionAddChar=c\r\n", "4010c",
         true, "the build version 4010c carries its letter c"},
        {"a later update's letter follows it", "new a", "new b",
         "[Control]\r\nVersionAddChar=c\r\n", "4010cd", true, "carries its letter c"},
        {"a letter with no build version to take it", "new a", "new b",
         "[Control]\r\nVersionAddChar=c\r\n", nullptr, true, "2 files hold its content"},
        {"the right letter, the wrong bytes", "old a", "new b",
         "[Control]\r\nVersionAddChar=c\r\n", "4010c", false, "a.dll differs"},
        {"a source that fails its hash", "new a", "new b",
         "[Hashes]\r\na.dll=0000000000000000000000000000000000000000000000000000000000000000\r\n",
         nullptr, false, "[1] would fail: a.dll: its source fails the check against [Hashes]"},
    };
    for (const Case& c : cases) {
        CheckFixture f;
        f.dir.Write("a.dll", "new a");
        f.dir.Write("b.dll", "new b");
        // A null leaves the target out altogether, which is a different case from an empty file.
        if (c.installedA != nullptr)
            f.product.Write("a.dll", c.installedA);
        if (c.installedB != nullptr)
            f.product.Write("b.dll", c.installedB);
        // The fixture registers only the product version, so without this value there is no build
        // version to carry a letter.
        if (c.buildVersion != nullptr)
            f.Reg(vt::kGen2BuildVersionKey, "", c.buildVersion);
        const vtcheck::CDetection d = f.Detect(Update(f.product.Path(), c.control));
        EXPECT_EQ(c.unchanged, d.unchanged) << c.what << ": " << d.line;
        EXPECT_NE(std::string::npos, d.line.find(c.says)) << c.what << ": " << d.line;
    }
}

TEST(VtcheckDetectTest, NothingToUpdateWhenNoSectionAppliesAndChangesWhenOneWouldFail)
{
    CheckFixture f;
    // This replaces the 3.10 the fixture registered. The letter asked for below does not count
    // either, since no section applies.
    f.Reg(vt::kGen2VersionKey, "", "5.0");  // neither section is for it
    vtcheck::CDetection d = f.Detect(Update(f.product.Path(), "[Control]\r\nVersionAddChar=c\r\n"));
    EXPECT_TRUE(d.unchanged) << d.line;
    EXPECT_EQ("nothing to update: no entry section applies to this machine", d.line);

    // The same fixture goes on with the version put back. No source was ever written to its
    // folder, so both items would fail, and the line names the first.
    f.Reg(vt::kGen2VersionKey, "", "3.10");  // [1] applies, and its sources are missing
    d = f.Detect(Update(f.product.Path()));
    EXPECT_FALSE(d.unchanged);
    EXPECT_EQ("[1] would fail: a.dll: the source file is missing", d.line);
}

// Both items end up as x.dll in the product's folder. The target holds "second", so comparing it
// with the first item would report a difference, and the count of 1 shows that targets are
// counted, not items.
TEST(VtcheckDetectTest, WhereTwoItemsNameOneTargetTheLastOnesBytesCount)
{
    CheckFixture f;
    f.dir.Write("one\\x.dll", "first");
    f.dir.Write("two\\x.dll", "second");
    f.product.Write("x.dll", "second");
    const vtcheck::CDetection d = f.Detect(OneSection(f.product.Path(), "one\\x.dll,two\\x.dll"));
    EXPECT_TRUE(d.unchanged) << d.line;
    EXPECT_NE(std::string::npos, d.line.find("1 file holds")) << d.line;
}

// The target holds "old a" in every row, so only what is pending for the restart can make the
// answer yes.
TEST(VtcheckDetectTest, ACopyTheRestartIsToMoveInCountsAsInPlace)
{
    struct Case {
        const char* what;
        const char* staged;  // the copy Wininit.ini moves over the target
        const char* rename;  // the line's target: "" for the target itself
        bool claimed;        // the staging list claims the copy: an earlier run's
        bool unchanged;
    };
    const Case cases[] = {
        {"the copy holds the update's bytes", "new a", "", true, true},
        {"the copy holds other bytes", "other", "", true, false},
        // Another installer's file for the restart: a run would stand aside for
        // it and fail, so the update is not in place.
        {"an unclaimed file holds the update's bytes", "new a", "", false, false},
        {"the target itself is deleted at the restart", nullptr, "NUL", false, false},
    };
    for (const Case& c : cases) {
        CheckFixture f;
        f.dir.Write("a.dll", "new a");
        const std::string target = f.product.Write("a.dll", "old a");
        std::string line;
        // A Wininit.ini line names the destination first and the source second: "target=copy"
        // moves the copy over the target, and "NUL=target" deletes the target.
        if (c.staged != nullptr) {
            const std::string copy = f.product.Write("0_a.dll", c.staged);
            line = target + "=" + copy;
            vt::CStagingClaim claim{copy, vt::CFileStamp(), target};
            // The stamp is read from the copy on disk, so the copy has to be written before the
            // claim is completed.
            ASSERT_TRUE(vt::ReadFileStamp(copy.c_str(), claim.stamp));
            if (c.claimed)
                f.windows.Write("VtStaged.lst", vt::ClaimLine(claim));
        } else {
            line = std::string(c.rename) + "=" + target;
        }
        f.windows.Write("Wininit.ini", "[Rename]\r\n" + line + "\r\n");
        const vtcheck::CDetection d = f.Detect(OneSection(f.product.Path(), "a.dll"));
        EXPECT_EQ(c.unchanged, d.unchanged) << c.what << ": " << d.line;
    }
}

// With its letters set aside, Release=4011cd is 4011 again and the file equals the source, while
// 4012c leaves 4012 and differs.
TEST(VtcheckDetectTest, TheAboutFileIsComparedLeavingTheStampedLettersAside)
{
    const std::string update = "[Version]\r\nRelease=4011\r\nName=Vantrel\r\n";
    struct Case {
        const char* what;
        std::string installed;
        bool unchanged;
    };
    const Case cases[] = {
        {"stamped with the letter", "[Version]\r\nRelease=4011c\r\nName=Vantrel\r\n", true},
        {"with a later update's letter too", "[Version]\r\nRelease=4011cd\r\nName=Vantrel\r\n", true},
        {"another release", "[Version]\r\nRelease=4012c\r\nName=Vantrel\r\n", false},
        {"another line changed", "[Version]\r\nRelease=4011c\r\nName=Other\r\n", false},
        {"not stamped yet", update, false},  // same bytes, but the letter would be stamped
    };
    for (const Case& c : cases) {
        CheckFixture f;  // no Build Version key: the letter goes to the About file
        // %APPDIR% in the control file resolves through this value, so the item's target is the
        // file written to f.product below.
        f.Reg(vt::kGen3CommonKey, vt::kProgramFolderValue, f.product.Path());
        f.dir.Write("VtAbout.ini", update);
        f.product.Write("VtAbout.ini", c.installed);
        const vtcheck::CDetection d =
            f.Detect(OneSection("%APPDIR%", "VtAbout.ini", "[Control]\r\nVersionAddChar=c\r\n"));
        EXPECT_EQ(c.unchanged, d.unchanged) << c.what << ": " << d.line;
    }
}

TEST(VtcheckDetectTest, CarriesLetterLooksAtTheLettersTheVersionEndsWith)
{
    const vt::CCharRules ansi(1252);
    const vt::CCharRules japanese(932);
    struct Case {
        const char* version;
        char letter;
        // A reference, so the rules above have to outlive the table.
        const vt::CCharRules& rules;
        bool carried;
    };
    // Only the unbroken run of letters at the end counts, and case matters: "4010ab" carries a and
    // b, "a4010b" only b. In code page 932 the byte 0x83 takes the next byte with it, so "ab"
    // after it leaves just b. The literals are split because "\x83a" would be read as one longer
    // hex escape.
    const Case cases[] = {
        {"4010", 'a', ansi, false},       {"4010a", 'a', ansi, true},
        {"4010ab", 'a', ansi, true},      {"4010ab", 'b', ansi, true},
        {"4010aB", 'b', ansi, false},     {"a4010", 'a', ansi, false},
        {"a4010b", 'a', ansi, false},     {"", 'a', ansi, false},
        {"abc", 'b', ansi, true},
        // A double-byte character whose trail byte is 'a' is no letter a.
        {"4010\x83" "a", 'a', japanese, false},
        {"4010\x83" "ab", 'b', japanese, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.carried, vt::CarriesLetter(c.version, c.letter, c.rules))
            << c.version << " " << c.letter;
}

TEST(VtcheckDetectTest, AfterRestartFollowsTheMovesInTheirOrder)
{
    vt_test::TempDir dir;
    // These are only paths; the test creates none of the files, as the answer comes from the list
    // of moves alone.
    const std::string t = dir.File("t.dll");
    const std::string x = dir.File("0_t.dll");
    const std::string y = dir.File("1_t.dll");
    const vt::CCharRules rules(1252);
    struct Case {
        const char* what;
        // Each pair is source first, then destination, the reverse of a Wininit.ini line; an empty
        // destination deletes the source.
        std::vector<vt::CPendingMovePair> moves;
        bool present;
        std::string from;
    };
    // Moves build on one another: after {x, t} the content of t comes from x, and a following {y,
    // t} replaces it with y, while {t, ""} leaves nothing there.
    const Case cases[] = {
        {"no move names it", {{x, dir.File("other.dll")}}, true, t},
        {"a copy is moved onto it", {{x, t}}, true, x},
        {"the last of two moves onto it", {{x, t}, {y, t}}, true, y},
        {"spelled in another case", {{x, dir.File("T.DLL")}}, true, x},
        {"deleted", {{t, ""}}, false, t},
        {"moved away", {{t, y}}, false, t},
        {"moved onto, then deleted", {{x, t}, {t, ""}}, false, x},
    };
    for (const Case& c : cases) {
        vt::CPendingWork pending;
        pending.moves = c.moves;
        const vt::CFileAfterRestart after = vt::CAfterRestart(pending, rules).Of(t);
        EXPECT_EQ(c.present, after.present) << c.what;
        // Where the file will be gone, from has no meaning to check, so the value in those rows is
        // not compared.
        if (c.present) {
            // Windows paths ignore case, so the spelling of the result may differ from the
            // table's.
            EXPECT_EQ(0, lstrcmpiA(c.from.c_str(), after.from.c_str())) << c.what << ": " << after.from;
        }
    }
}

} // namespace
