/*
 * Runs the update checker on small control files in a scratch folder and compares the warnings it
 * gives with those expected. A row of a table gets a fixture of its own, so files and attributes
 * left by one row cannot sway the next. Control text that names DEST goes through WithDest, which
 * puts in the fixture's product folder, and then to the fixture's Check. The report that comes
 * back is judged by the kinds of its warnings, by their text or by both, and a failed expectation
 * prints the warnings through Texts.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/run_log.h"
#include "tests/unit/vtcheck_fixture.h"

namespace {

using vtcheck::WarningKind;
using vt_test::CheckFixture;

// A multiset leaves the order of the warnings out of the comparison but keeps their number: a
// reference loop between two sections must give "reference-loop" twice, and one alone would fail.
std::multiset<std::string> Kinds(const vtcheck::CCheckReport& report)
{
    std::multiset<std::string> kinds;
    for (const vtcheck::CWarning& warning : report.warnings)
        kinds.insert(vtcheck::WarningKindName(warning.kind));
    return kinds;
}

// Feeds the failure messages: a line for each warning, its kind before its text, so that a wrong
// set of kinds can be traced to the wording behind it.
std::string Texts(const vtcheck::CCheckReport& report)
{
    std::string texts;
    for (const vtcheck::CWarning& warning : report.warnings)
        texts += std::string("  ") + vtcheck::WarningKindName(warning.kind) + ": " + warning.text + "\n";
    return texts;
}

// An entry section that applies on the fixture's machine, without its File
// list; DEST stands for the product folder.
const char kGood[] = "Method=path\npath=DEST\nAvailableVer=3\n";

// Replaces by exact case, so the section [dest] and the reference %dest% in some rows stay as
// written while DEST becomes the folder. The search goes on from the start of the text just put
// in, so dest must not hold "DEST" itself.
std::string WithDest(std::string text, const std::string& dest)
{
    for (size_t at = text.find("DEST"); at != std::string::npos; at = text.find("DEST", at))
        text.replace(at, 4, dest);
    return text;
}

// The whole set of kinds is compared, so a row fails on a warning too many as well as on one that
// is lacking. The clean rows guard against false alarms in the same way, with an empty set.
TEST(VtcheckWarningsTest, EachFaultOfTheControlFileIsToldAndNothingElse)
{
    struct Case {
        const char* what;
        std::string control;
        std::multiset<std::string> kinds;
        const char* fragment;  // a part of the one warning expected, or null
    };
    // The complete section body; the rows that are about the File list itself start from the one
    // without it and add their own.
    const std::string good = std::string(kGood) + "File=a.dll\n";
    const std::string fits = kGood;
    // The lengths are chosen to pass the limit of 259 characters. The long source name has 240 + 4
    // = 244, and the update folder in front of it takes the path over; the long destination has 3
    // + 300 = 303 by itself. The loop row expects two warnings, one for each section in the loop,
    // so it has no fragment. A.DLL against a.dll shows that paths are matched without regard to
    // case, and the row with OS=95 that targets count even where their section does not apply.
    const Case cases[] = {
        {"clean", "[Control]\nVersionAddChar=a\n[1]\n" + good, {}, nullptr},
        {"clean, with a named section as a destination",
         "[1]\nMethod=path\npath=%dest%\nAvailableVer=3\nFile=a.dll\n"
         "[dest]\nMethod=path\npath=DEST\n",
         {}, nullptr},
        {"a gap hides [3]", "[1]\n" + good + "[3]\n" + good, {"never-read"},
         "[3] is never read: the list of entry sections ends at [2]"},
        {"[2] without Method", "[1]\n" + good + "[2]\nFile=b.dll\n", {"never-read"},
         "[2] has no Method"},
        {"a leading zero", "[1]\n" + good + "[02]\n" + good, {"never-read"}, "without leading zeros"},
        {"a misspelt [Control]", "[Contol]\nReboot=0\n[1]\n" + good, {"never-read"},
         "[Contol] is never read"},
        {"no AvailableVer", "[1]\nMethod=path\npath=DEST\nFile=a.dll\n", {"no-available-ver"},
         "[1] has no AvailableVer"},
        {"an OS item of no system", "[1]\nOS=XP, Win7\n" + good, {"os-item"}, "\"Win7\" names no system"},
        {"an empty OS", "[1]\nOS=\n" + good, {"os-item"}, "OS is present but empty"},
        {"a macro in lower case",
         "[1]\nMethod=path\npath=%windir%\\x\nAvailableVer=3\nFile=a.dll\n", {"macro-case"},
         "%windir% is a reference to section [windir], not %WINDIR%"},
        {"a reference to a section without Method",
         "[1]\nMethod=path\npath=%7%\\x\nAvailableVer=3\nFile=a.dll\n",
         {"reference-without-method"}, "%7% refers to [7], which has no Method"},
        {"a reference loop",
         "[1]\nMethod=path\npath=%2%\nAvailableVer=3\n[2]\nMethod=path\npath=%1%\nAvailableVer=3\n",
         {"reference-loop", "reference-loop"}, nullptr},
        {"an unclosed macro", "[1]\nMethod=path\npath=%APPDIR\nAvailableVer=3\n",
         {"unclosed-macro"}, "[1] a '%' has no closing '%'"},
        {"a missing file", "[1]\n" + fits + "File=a.dll, gone.dll\n", {"missing-file"},
         "gone.dll is missing from the update folder"},
        {"a source path too long", "[1]\n" + fits + "File=" + std::string(240, 'n') + ".dll\n",
         {"path-too-long"}, "the source path would be longer than 259 characters"},
        {"a destination too long",
         "[1]\nMethod=path\npath=C:\\" + std::string(300, 'd') + "\nAvailableVer=3\n",
         {"path-too-long"}, "[1] destination: the expansion is longer"},
        {"a wildcard", "[1]\n" + fits + "File=a.dll, *.dll\n", {"wildcard"},
         "\"*.dll\": the file name holds a wildcard character"},
        {"two items, one target", "[1]\n" + fits + "File=a.dll, sub\\a.dll\n", {"same-target"},
         "File items \"a.dll\" and \"sub\\a.dll\" both go to DEST\\a.dll"},
        {"two sections, one target", "[1]\n" + good + "[2]\n" + good, {"same-target"},
         "[1] \"a.dll\" and [2] \"a.dll\" both write DEST\\a.dll"},
        {"a library that is not there", "[Control]\nDllName=Other.dll\n[1]\n" + good,
         {"library"}, "Other.dll is not there"},
        {"no library at all", "[Control]\nDllName=\n[1]\n" + good, {"library"},
         "gives no library to load"},
        {"a letter that is none", "[Control]\nVersionAddChar=12\n[1]\n" + good,
         {"version-add-char"}, "VersionAddChar \"12\" holds no letter"},
        {"clean, with a run record", "[Control]\nLogFile=run.log\n[1]\n" + good, {}, nullptr},
        {"a record in the control file", "[Control]\nLogFile=Vtrefresh.ini\n[1]\n" + good,
         {"log-file"},
         "Vtrefresh.ini is the control file: the run record is never written into the update"},
        {"a record in a source", "[Control]\nLogFile=A.DLL\n[1]\n" + good, {"log-file"},
         "A.DLL is a source of the update ([1] \"a.dll\")"},
        {"a record in a target", "[Control]\nLogFile=DEST\\a.dll\n[1]\n" + good, {"log-file"},
         "LogFile DEST\\a.dll is a target of the update ([1] \"a.dll\")"},
        {"a record in a target of a section that does not apply here",
         "[Control]\nLogFile=DEST\\b.dll\n[1]\n" + good + "[2]\n" + fits +
             "OS=95\nFile=b.dll\n",
         {"log-file"}, "LogFile DEST\\b.dll is a target of the update ([2] \"b.dll\")"},
        {"a record whose folder is missing", "[Control]\nLogFile=nowhere\\run.log\n[1]\n" + good,
         {"log-file"}, "nowhere is missing: the run record is not written"},
    };
    for (const Case& c : cases) {
        CheckFixture f;
        // These three sources exist for every row, so gone.dll is the plain missing one. The two
        // named a.dll lie in different folders, which lets a single section send two items to one
        // target.
        f.dir.Write("a.dll", "new");
        f.dir.Write("sub\\a.dll", "new too");
        f.dir.Write("b.dll", "new b");
        const vtcheck::CCheckReport report = f.Check(WithDest(c.control, f.product.Path()));
        // A report that could not be read has no warnings worth comparing, so the test ends here
        // and leaves the later rows unrun.
        ASSERT_TRUE(report.readable) << c.what;
        EXPECT_EQ(c.kinds, Kinds(report)) << c.what << "\n" << Texts(report);
        if (c.fragment != nullptr) {
            // Must be an ASSERT: the next check takes the first warning, which is not there when
            // the list is empty.
            ASSERT_EQ(1u, report.warnings.size()) << c.what;
            // The fragment goes through WithDest too, since the warning names the real product
            // folder where the row says DEST.
            EXPECT_NE(std::string::npos,
                      report.warnings[0].text.find(WithDest(c.fragment, f.product.Path())))
                << c.what << "\n" << Texts(report);
        }
    }
}

// The state of run.log and run.log.old on disk decides here, with the same control text for each
// row. The rows pair each obstacle with a case where the same size or file does no harm.
TEST(VtcheckWarningsTest, ARecordThatCannotBeWrittenIsTold)
{
    struct Case {
        const char* what;
        // How many filler bytes follow the record's lead. Zero does not mean an empty file: it
        // selects a text without the lead, which stands for a file that no run began.
        size_t size;
        bool readOnly, oldReadOnly;
        const char* fragment;  // null: no warning
    };
    // The size one past kLogRollSize comes twice. With a writable run.log.old it gives no warning;
    // with a read-only one it does, as the roll-over has to replace that file.
    const Case cases[] = {
        {"writable", 10, false, false, nullptr},
        {"read-only", 10, true, false, "run.log: the file is read-only: the run record is not written"},
        {"past the roll-over size", vt::kLogRollSize + 1, false, false, nullptr},
        {"past the roll-over size, the earlier one read-only", vt::kLogRollSize + 1, false, true,
         "run.log.old, which the roll-over replaces, is read-only"},
        // Not begun by a run: the program's own library, a document, data.
        {"no run record", 0, false, false,
         "run.log: the file is not a run record (it does not begin with \"Vtrefresh run: \"), "
         "and is left alone: the run record is not written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CheckFixture f;
        f.dir.Write("a.dll", "new");
        const std::string text =
            c.size == 0 ? std::string("MZ library") : vt::kRecordLead + std::string(c.size, 'r');
        const std::string log = f.dir.Write("run.log", text);
        // The earlier record is there in every row, so what differs between rows is its read-only
        // attribute and not its presence.
        const std::string old = f.dir.Write("run.log.old", vt::kRecordLead);
        // Set after the writing, since a read-only file cannot be opened for writing.
        if (c.readOnly)
            SetFileAttributesA(log.c_str(), FILE_ATTRIBUTE_READONLY);
        if (c.oldReadOnly)
            SetFileAttributesA(old.c_str(), FILE_ATTRIBUTE_READONLY);
        const vtcheck::CCheckReport report = f.Check(
            WithDest("[Control]\nLogFile=run.log\n[1]\n" + std::string(kGood) + "File=a.dll\n",
                     f.product.Path()));
        // Both files are made writable again before the first expectation, because the ASSERT and
        // the continue below leave early. Windows refuses to delete a read-only file, so one left
        // behind would stay in the scratch folder.
        SetFileAttributesA(log.c_str(), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesA(old.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (c.fragment == nullptr) {
            EXPECT_TRUE(report.warnings.empty()) << Texts(report);
            continue;
        }
        // Exactly one warning, so that a single obstacle is not told twice under different words.
        ASSERT_EQ(1u, report.warnings.size()) << Texts(report);
        EXPECT_EQ(WarningKind::LogFile, report.warnings[0].kind);
        EXPECT_NE(std::string::npos, report.warnings[0].text.find(c.fragment)) << Texts(report);
        EXPECT_EQ(text, vt_test::ReadFile(log));  // nothing changed
    }
}

TEST(VtcheckWarningsTest, SectionsThatNeverApplyHereAreStillChecked)
{
    CheckFixture f;
    f.dir.Write("a.dll", "new");
    // [1] is for 9x only and its destination key is absent here: its own faults
    // must still be found.
    const vtcheck::CCheckReport report =
        f.Check("[1]\nMethod=registry\nregistry=HKEY_LOCAL_MACHINE,Software\\Absent,Folder\n"
                "OS=95, Win98\nAvailableVer=3\nFile=gone.dll, a.dll, a.dll\n");
    // Checks the premise first: if the section did apply on this machine, the kinds found below
    // would prove nothing about sections that do not.
    EXPECT_FALSE(report.sections.At(0).applies);
    // One fault each: "Win98" names no system while 95 is accepted, gone.dll is not in the update
    // folder, and a.dll is listed twice. The repeated item is found although the destination
    // cannot be.
    EXPECT_EQ((std::multiset<std::string>{"os-item", "missing-file", "same-target"}),
              Kinds(report))
        << Texts(report);
}

// Both [1] and [2] expand %3%, and so both meet the lower-case %winsysdir% in [3]. The warning
// must come once and carry section 3, where the text has to be mended, and not once for each
// section that leads there.
TEST(VtcheckWarningsTest, AFaultReachedThroughAReferenceIsToldOnceForTheSectionHoldingIt)
{
    CheckFixture f;
    const vtcheck::CCheckReport report = f.Check(WithDest(
        "[1]\nMethod=path\npath=%3%\\a\nAvailableVer=3\n[2]\nMethod=path\npath=%3%\\b\n"
        "AvailableVer=3\n[3]\nMethod=path\npath=%winsysdir%\nAvailableVer=9\n",
        f.product.Path()));
    ASSERT_EQ(1u, report.warnings.size()) << Texts(report);
    EXPECT_EQ(WarningKind::MacroCase, report.warnings[0].kind);
    EXPECT_EQ("3", report.warnings[0].section);
}

// A key no reading asks for is named, with the key it most likely meant. The
// keys an entry section is read by include the one its Method names, and a
// section only a destination refers to is read for Method and that key alone.
TEST(VtcheckWarningsTest, AKeyNothingReadsIsNamedWithTheNearestKnownOne)
{
    const std::string files = "File=a.dll\n";
    // Here the texts are compared whole and in order, so a suggestion that should not be made
    // fails as well: "path" under Method=registry is told without one. Fille and FILLE are one key
    // in two cases and give one warning, in the spelling that comes first. [5] lies past the end
    // of the list and is read because %5% refers to it, hence its File is read by nothing.
    const struct {
        const char* what;
        std::string control;
        std::vector<std::string> unknown;  // the unknown-key warnings, in order
    } cases[] = {
        {"a misspelt entry-section key",
         "[1]\nMethod=path\npath=DEST\nAvailableVersion=3\n" + files,
         {"[1] key \"AvailableVersion\" is read by nothing (did you mean \"AvailableVer\"?)"}},
        {"a misspelt [Control] key", "[Control]\nRebot=0\n[1]\n" + std::string(kGood) + files,
         {"[Control] key \"Rebot\" is read by nothing (did you mean \"Reboot\"?)"}},
        {"the key Method names, misspelt",
         "[1]\nMethod=path\npth=DEST\nAvailableVer=3\n" + files,
         {"[1] key \"pth\" is read by nothing (did you mean \"path\"?)"}},
        {"Method names another key: path is read by nothing",
         "[1]\nMethod=registry\nregistry=HKEY_LOCAL_MACHINE,Software\\Absent,Folder\n"
         "path=DEST\nAvailableVer=3\n" + files,
         {"[1] key \"path\" is read by nothing"}},
        {"a section only a reference reads: Method and its key alone",
         "[1]\nMethod=path\npath=%dest%\nAvailableVer=3\n" + files +
             "[dest]\nMethod=path\npath=DEST\nOS=XP\nMethd=path\n",
         {"[dest] key \"OS\" is read by nothing",
          "[dest] key \"Methd\" is read by nothing (did you mean \"Method\"?)"}},
        {"a numbered section a reference reads past the list's end",
         "[1]\nMethod=path\npath=%5%\nAvailableVer=3\n" + files +
             "[5]\nMethod=path\npath=DEST\nFile=b.dll\n",
         {"[5] key \"File\" is read by nothing"}},
        {"a correct file", "[Control]\nTitle=t\nDllName=Vtswap.dll\nVersionAddChar=a\nReboot=1\n"
                           "LogFile=run.log\nRequireHashes=0\n[1]\nMethod=path\npath=DEST\n"
                           "OS=ALL\nAvailableVer=3\nPort=\nMDL=\nModel=\n" + files,
         {}},
        {"keys in another case, and a comment",
         "[CONTROL]\nreboot=1\n[1]\nMETHOD=Path\nPATH=DEST\navailablever=3\n; old: File=b.dll\n"
         "file=a.dll\n",
         {}},
        {"told once however often the line is", "[1]\n" + std::string(kGood) + files +
                                                   "Fille=b.dll\nFILLE=c.dll\n",
         {"[1] key \"Fille\" is read by nothing (did you mean \"File\"?)"}},
        {"a section never read has its own warning alone", "[Contol]\nRebot=0\n[1]\n" +
                                                               std::string(kGood) + files,
         {}},
        {"[Hashes] holds items, not keys",
         "[Hashes]\na.dll=" + std::string(64, '0') + "\n[1]\n" + std::string(kGood) + files, {}},
    };
    for (const auto& c : cases) {
        CheckFixture f;
        f.dir.Write("a.dll", "new");
        const vtcheck::CCheckReport report = f.Check(WithDest(c.control, f.product.Path()));
        ASSERT_TRUE(report.readable) << c.what;
        std::vector<std::string> unknown;
        // Other kinds are passed over, because a misspelt key can bring a second warning: with
        // AvailableVersion in place of AvailableVer the section also lacks its AvailableVer.
        for (const vtcheck::CWarning& warning : report.warnings) {
            if (warning.kind == WarningKind::UnknownKey)
                unknown.push_back(warning.text);
        }
        // For rows that expect nothing this compares two empty lists; Texts then shows the other
        // warnings that were left out above.
        EXPECT_EQ(c.unknown, unknown) << c.what << "\n" << Texts(report);
    }
}

} // namespace
