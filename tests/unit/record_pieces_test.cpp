// The pieces of the run record: where it goes, how it is written and rolled
// aside, and the words for what became of a file, a box and the version letter.
#include <gtest/gtest.h>

#include <string>

#include "common/product_keys.h"
#include "common/control_settings.h"
#include "common/library_path.h"
#include "common/product_version.h"
#include "common/record_guard.h"
#include "common/run_log.h"
#include "engine/tell/outcome_text.h"
#include "engine/tell/plan_text.h"
#include "platform/file_version.h"
#include "platform/files.h"
#include "platform/log_file.h"
#include "platform/path_parts.h"
#include "platform/system_error.h"
#include "program/program_record.h"
#include "tests/unit/fixtures.h"
#include "tests/unit/run_fixture.h"

namespace {

using vt_test::ReadFile;
using vt_test::TempDir;

std::string SystemFolder(bool temp)
{
    char folder[MAX_PATH];
    const DWORD n = temp ? GetTempPathA(MAX_PATH, folder) : GetWindowsDirectoryA(folder, MAX_PATH);
    std::string text(folder, n);
    if (!text.empty() && text.back() == '\\')
        text.pop_back();
    return text;
}

TEST(RecordPathTest, LogFileValueToFullPath)
{
    const std::string dir = "C:\\Update";
    const std::string windows = SystemFolder(false);
    const std::string temp = SystemFolder(true);
    struct Case { std::string value; std::string path; };
    const Case cases[] = {
        {"", ""},                                          // no record
        {"run.log", dir + "\\run.log"},                   // from the control file's folder
        {"Logs\\run.log", dir + "\\Logs\\run.log"},
        {"..\\run.log", dir + "\\..\\run.log"},
        {"D:\\Logs\\run.log", "D:\\Logs\\run.log"},       // full paths as given
        {"\\Logs\\run.log", "\\Logs\\run.log"},
        {"\\\\server\\share\\run.log", "\\\\server\\share\\run.log"},
        {"%WINDIR%\\run.log", windows + "\\run.log"},
        {"%TEMP%\\Vt\\run.log", temp + "\\Vt\\run.log"},
        {"%windir%\\run.log", dir + "\\%windir%\\run.log"},  // macros are upper case exactly
        {"logs\\%TEMP%\\run.log", dir + "\\logs\\%TEMP%\\run.log"},  // only at the start
        {std::string(250, 'x'), ""},                      // 260 characters or more: none
        {std::string(248, 'x'), dir + "\\" + std::string(248, 'x')},
    };
    const vt::CCharRules rules;
    for (const Case& c : cases)
        EXPECT_EQ(c.path, vt::ResolveLogFilePath(c.value, dir, rules)) << c.value;
    EXPECT_EQ("", vt::ResolveLogFilePath("run.log", "", rules));  // no folder to take it from
}

TEST(RecordPathTest, ASystemFolderLosesOnlyASeparatorOfItsOwn)
{
    const vt::CCharRules japanese(932);
    struct Case { std::string folder; std::string without; };
    const Case cases[] = {
        {"C:\\Temp\\", "C:\\Temp"},
        {"C:\\WINDOWS", "C:\\WINDOWS"},
        {"C:\\", "C:"},
        {"C:\\\x94\x5c", "C:\\\x94\x5c"},  // ends in a character whose trail byte is '\\'
        {"C:\\\x94\x5c\\", "C:\\\x94\x5c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.without, vt::FolderWithoutSeparator(c.folder, japanese)) << c.folder;
}

TEST(RecordPathTest, LogFileKeyOfTheControlFile)
{
    TempDir dir;
    struct Case { std::string control; std::string path; };
    const Case cases[] = {
        {"[Control]\r\nTitle=x\r\n", ""},
        {"[Control]\r\nLogFile=\r\n", ""},
        {"[Control]\r\nLogFile=\"run.log\"\r\n", dir.File("run.log")},
        {"[Control]\r\nlogfile = run.log \r\n", dir.File("run.log")},
        // A value cut by its buffer would name another file.
        {"[Control]\r\nLogFile=" + std::string(1100, 'x') + "\r\n", ""},
    };
    for (const Case& c : cases) {
        const std::string ini = dir.Write("Vtrefresh.ini", c.control);
        EXPECT_EQ(c.path, vt::LogFilePath(vt::CControlReader(ini), vt::CCharRules())) << c.control;
    }
}

TEST(RecordFileTest, AppendsWithCrLfLineEnds)
{
    TempDir dir;
    const std::string log = dir.Write("run.log", "earlier\r\n");
    EXPECT_TRUE(vt::AppendLogText(log.c_str(), "a\nb\n"));
    EXPECT_TRUE(vt::AppendLogText(log.c_str(), "c\n"));
    EXPECT_EQ("earlier\r\na\r\nb\r\nc\r\n", ReadFile(log));
    const std::string made = dir.File("new.log");
    EXPECT_TRUE(vt::AppendLogText(made.c_str(), "x\n"));
    EXPECT_EQ("x\r\n", ReadFile(made));
}

TEST(RecordFileTest, AFileThatCannotBeWrittenIsLeftAlone)
{
    TempDir dir;
    const std::string readOnly = dir.Write("ro.log", "kept\r\n");
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    CreateDirectoryA(dir.File("folder").c_str(), nullptr);
    const std::string paths[] = {dir.File("missing\\run.log"), dir.File("folder"), readOnly, ""};
    for (const std::string& path : paths) {
        EXPECT_FALSE(vt::AppendLogText(path.c_str(), "x\n")) << path;
        vt::AppendToLog(path, "x\n");  // silent
    }
    EXPECT_FALSE(vt::PathExists(dir.File("missing").c_str()));
    EXPECT_EQ("kept\r\n", ReadFile(readOnly));
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(RecordFileTest, EachBlockStartsOnALineOfItsOwn)
{
    TempDir dir;
    struct Case { std::string before; std::string after; };
    const Case cases[] = {
        {"", "x\r\n"},
        {"File=a.dll", "File=a.dll\r\nx\r\n"},  // a last line without its end
        {"cut\r", "cut\r\r\nx\r\n"},
        {"whole\r\n", "whole\r\nx\r\n"},
        {"unix\n", "unix\nx\r\n"},
    };
    for (const Case& c : cases) {
        const std::string log = dir.Write("run.log", c.before);
        EXPECT_TRUE(vt::AppendLogText(log.c_str(), "x\n"));
        EXPECT_EQ(c.after, ReadFile(log)) << c.before;
    }
}

// One rule for a record past the limit and for one that cannot be written: a
// record that cannot be written is skipped whatever its size and never rolled;
// one past the limit is rolled aside, replacing the earlier generation, and
// skipped when that generation cannot be replaced. A file that does not begin
// as a record does (a library, a document) is never written, rolled or
// replaced by the roll-over.
TEST(RecordFileTest, OneRuleForRollingAsideAndSkipping)
{
    const std::string lead = vt::kRecordLead;
    struct Case {
        const char* what;
        std::string text;
        bool readOnly;
        const char* old;  // null: no earlier generation
        bool oldReadOnly;
        bool mayWrite, rolled;
    };
    const std::string small = lead + "1";             // 16 bytes: at the limit
    const std::string large = lead + std::string(25, 'r');
    const std::string library = "MZ" + std::string(38, '\x90');
    const std::string oldRecord = lead + "before";
    const Case cases[] = {
        {"small", small, false, nullptr, false, true, false},
        {"past the limit", lead + "12", false, nullptr, false, true, true},
        {"past the limit, replacing the earlier one", large, false, oldRecord.c_str(), false,
         true, true},
        {"small, read-only", small, true, nullptr, false, false, false},
        {"past the limit, read-only: never rolled", large, true, nullptr, false, false, false},
        {"past the limit, the earlier one read-only: skipped", large, false, oldRecord.c_str(),
         true, false, false},
        {"small, the earlier one read-only", small, false, oldRecord.c_str(), true, true, false},
        {"empty: nothing in it to lose", "", false, nullptr, false, true, false},
        {"not a record, small", "notes\r\n", false, nullptr, false, false, false},
        {"not a record, past the limit: a library", library, false, nullptr, false, false, false},
        {"a record's words, but not at its start", " " + large, false, nullptr, false, false,
         false},
        {"past the limit, the earlier one not a record: skipped", large, false, "MZ library",
         false, false, false},
        {"past the limit, the earlier one empty", large, false, "", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string log = dir.Write("run.log", c.text);
        const std::string old = log + ".old";
        if (c.old != nullptr)
            dir.Write("run.log.old", c.old);
        if (c.readOnly)
            SetFileAttributesA(log.c_str(), FILE_ATTRIBUTE_READONLY);
        if (c.oldReadOnly)
            SetFileAttributesA(old.c_str(), FILE_ATTRIBUTE_READONLY);
        EXPECT_EQ(c.mayWrite, vt::MakeRoomInLog(log.c_str(), 16, vt::kRecordLead));
        EXPECT_EQ(!c.rolled, vt::PathExists(log.c_str()));
        if (c.rolled) {
            EXPECT_EQ(c.text, ReadFile(old));
        } else {
            EXPECT_EQ(c.text, ReadFile(log));
            if (c.old != nullptr)
                EXPECT_EQ(c.old, ReadFile(old));
            else
                EXPECT_FALSE(vt::PathExists(old.c_str()));
        }
        SetFileAttributesA(log.c_str(), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesA(old.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    TempDir dir;
    EXPECT_TRUE(vt::MakeRoomInLog(dir.File("absent.log").c_str(), 0, vt::kRecordLead));
    EXPECT_FALSE(vt::PathExists(dir.File("absent.log.old").c_str()));
}

// Vtcheck's words for the same rule, found without changing anything.
TEST(RecordFileTest, WhyARecordIsNotWritten)
{
    const std::string lead = vt::kRecordLead;
    struct Case {
        const char* what;
        std::string text;
        const char* old;
        std::string problem;  // a part of the words; empty: none
    } const cases[] = {
        {"a record", lead + "x", nullptr, ""},
        {"past the limit", lead + std::string(2 * 1024 * 1024, 'x'), nullptr, ""},
        {"a library", "MZ", nullptr, "is not a run record (it does not begin with \"" + lead + "\")"},
        {"past the limit, beside a document", lead + std::string(2 * 1024 * 1024, 'x'),
         "document", ".old, which the roll-over would replace, is not a run record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string log = dir.Write("run.log", c.text);
        if (c.old != nullptr)
            dir.Write("run.log.old", c.old);
        const std::string problem = vt::RecordWriteProblem(log);
        if (c.problem.empty()) {
            EXPECT_EQ("", problem);
        } else {
            EXPECT_NE(std::string::npos, problem.find(c.problem)) << problem;
        }
        EXPECT_EQ(c.text, ReadFile(log));
    }
}

TEST(RecordGuardTest, TheRecordIsNeverOneOfTheUpdatesOwnFiles)
{
    vt_test::RunFixture f;
    vt_test::TempDir product;
    f.Reg(vt::kGen2RootDirectoryKey, "", product.Path());
    f.Control("[Control]\r\nLogFile=x\r\n"
              "[1]\r\nMethod=path\r\npath=C:\\\r\nFile=a.dll, Sub Folder\\b.dll\r\n"
              "[2]\r\nMethod=path\r\npath=C:\\\r\nFile=c.dll\r\n"
              "[4]\r\nMethod=path\r\npath=C:\\\r\nFile=unread.dll\r\n");
    const std::string dir = f.dir.Path();
    const std::string sub = f.dir.Write("Sub Folder\\b.dll", "b");
    const std::string shortSub = vt::ShortPath(sub);
    f.dir.Write("a-long-name.dll", "x");
    const std::string program = dir + "\\Setup.exe";
    // The library as the program finds it: DllName's default, beside the program.
    const std::string library = vt::LibraryFileLoaded(
        vt::ReadControlSettings(vt::CControlReader(f.context.controlFile), program.c_str(), f.context.rules)
            .libraryPath,
        f.context.rules);
    const vt::CRecordGuard guard = vt::UpdateFilesGuard(
        vt::CControlReader(f.context.controlFile), program, library, f.windows.Path(), f.Root(), f.context.rules);
    struct Case { std::string record; std::string what; };
    const Case cases[] = {
        {f.context.controlFile, "the control file"},
        {dir + "\\U.INI", "the control file"},
        {dir + "\\Sub\\..\\u.ini", "the control file"},
        {dir + "/u.ini", "the control file"},
        {dir + "\\a.dll", "a source of the update ([1] \"a.dll\")"},
        {dir + "\\sub folder\\B.dll", "a source of the update ([1] \"Sub Folder\\b.dll\")"},
        {shortSub, "a source of the update ([1] \"Sub Folder\\b.dll\")"},
        {dir + "\\c.dll", "a source of the update ([2] \"c.dll\")"},
        {dir + "\\U.exe", "the program"},
        {program, "the program"},
        {dir + "\\VTSWAP.DLL", "the library (DllName)"},
        {product.File("VtAbout.ini"), "the About file"},
        {f.windows.File("WININIT.INI"), "Wininit.ini"},
        {f.windows.File("VtStaged.lst"), "the staging list (VtStaged.lst)"},
        // Not the update's: [4] is never read, the rest are other files.
        {dir + "\\unread.dll", ""},
        {dir + "\\run.log", ""},
        {dir + "\\a-long-name.dll", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.what, guard.Forbids(c.record)) << c.record;
}

// Every outcome a file can have, in the words the run record and the
// end-to-end scenarios read: the steps and problems are values, told here only.
TEST(RecordTextTest, WhatBecameOfAFile)
{
    vt::CFilePlan now;
    now.mechanism = vt::ReplaceMechanism::MoveNow;
    vt::CFilePlan aside;
    aside.mechanism = vt::ReplaceMechanism::DeleteAndMoveNow;
    vt::CFilePlan restart;
    restart.mechanism = vt::ReplaceMechanism::WininitRename;
    vt::CFilePlan delayed;
    delayed.mechanism = vt::ReplaceMechanism::MoveAtRestart;
    vt::CFilePlan missing;
    missing.problem = vt::FileProblem::SourceMissing;
    vt::CFilePlan movedAway;
    movedAway.problem = vt::FileProblem::TargetIsPendingSource;
    movedAway.pendingWork = vt::CPendingMovePair{"C:\\P\\x.dll", "C:\\P\\y.dll", false};
    vt::CFilePlan deletedByWininit;
    deletedByWininit.problem = vt::FileProblem::TargetIsPendingSource;
    deletedByWininit.pendingWork = vt::CPendingMovePair{"C:\\P\\x.dll", "", true};

    const auto failed = [](vt::FailedStep step, DWORD error, const char* detail = "") {
        vt::CFileResult result;
        result.failedStep = step;
        result.error = error;
        result.detail = detail;
        return result;
    };
    const auto notTried = [](vt::FileProblem problem) {
        vt::CFileResult result;
        result.failedStep = vt::FailedStep::PlanProblem;
        result.problem = problem;
        return result;
    };
    const std::string denied = "error 5: " + vt::SystemErrorText(ERROR_ACCESS_DENIED);

    struct Case {
        const vt::CFilePlan& plan;
        vt::CFileResult result;
        std::string text;
    };
    const Case cases[] = {
        {now, vt::CFileResult(), "replaced"},
        {aside, vt::CFileResult(), "replaced"},
        {restart, vt::CFileResult(), "staged, replaced at the restart"},
        {delayed, vt::CFileResult(), "staged, replaced at the restart"},
        {missing, notTried(vt::FileProblem::SourceMissing), "not tried: the source file is missing"},
        {movedAway, notTried(vt::FileProblem::TargetIsPendingSource),
         "not tried: the next restart is to move or delete the target (work pending for it): it "
         "is to be moved onto C:\\P\\y.dll (a delayed move)"},
        {deletedByWininit, notTried(vt::FileProblem::TargetIsPendingSource),
         "not tried: the next restart is to move or delete the target (work pending for it): it "
         "is to be deleted (a [Rename] line of Wininit.ini)"},
        {now, failed(vt::FailedStep::AnotherSourceFailed, 0),
         "not tried: a source of the update fails the check against [Hashes]: nothing is copied"},
        {now, failed(vt::FailedStep::StagingList, 5), "failed at the staging list: " + denied},
        {now, failed(vt::FailedStep::Folder, 5), "failed at the folder made before the copy: " + denied},
        {now, failed(vt::FailedStep::Copy, 5), "failed at the copy beside the target: " + denied},
        {now, failed(vt::FailedStep::StagingCheck, 0, "its SHA-256 is 00, expected 11"),
         "failed at the check of the copy beside the target: its SHA-256 is 00, expected 11"},
        {now, failed(vt::FailedStep::MoveNow, 5), "failed at the move over the target: " + denied},
        {delayed, failed(vt::FailedStep::MoveAtRestart, 5),
         "failed at the move registered for the restart: " + denied},
        {restart, failed(vt::FailedStep::WininitLine, 5), "failed at the Wininit.ini line: " + denied},
        {aside, failed(vt::FailedStep::FolderRenames, 5),
         "failed at the renames in the folder: " + denied},
        {now, failed(vt::FailedStep::EarlierMove, 5),
         "failed at the earlier move registered for the restart: " + denied},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, vt::FileOutcomeText(c.plan, c.result));

    // The plan's own line says the same problem.
    EXPECT_EQ("the source file is missing", vt::FileProblemText(missing));
    EXPECT_EQ("the next restart is to move or delete the target (work pending for it): it is to "
              "be deleted (a [Rename] line of Wininit.ini)",
              vt::FileProblemText(deletedByWininit));

    const std::string text = vt::SystemErrorText(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(std::string::npos, text.find_first_of("\r\n")) << text;
}

TEST(RecordTextTest, BoxesAnswersAndTheLetter)
{
    EXPECT_EQ("a\\nb", vt::OneLine("a\r\nb"));
    EXPECT_EQ("Yes", vt::AnswerText(IDYES));
    EXPECT_EQ("No", vt::AnswerText(IDNO));
    EXPECT_EQ("none (the box could not be shown)", vt::AnswerText(0));
    EXPECT_EQ("none (the box returned -1)", vt::AnswerText(-1));

    using S = vt::LetterStamp;
    struct Case { int result; char letter; S stamp; std::string text; };
    const Case cases[] = {
        {1, 'B', S::Stamped, "B stamped on the build version"},
        {1, '\0', S::NoLetter, "none to stamp (VersionAddChar names no letter)"},
        {2, '\0', S::NoLetter, "none to stamp (VersionAddChar names no letter)"},
        {2, 'B', S::NoLetter, "B not stamped: the update was not applied in full"},
        {0, 'B', S::NoLetter, "B not stamped: the update was not applied in full"},
        {1, 'B', S::AlreadyLast, "B not stamped: it is already the build version's last letter"},
        {1, 'B', S::NoBuildVersion, "B not stamped: no build version of the product can be read"},
        {1, 'B', S::NoRoom,
         "B not stamped: the build version would be longer than 258 characters"},
        {1, 'B', S::WriteFailed, "B not stamped: the build version cannot be written"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, vt::LetterText(c.result, c.letter, c.stamp));

    // The same fates, said of a copy of the About file the restart puts in place.
    const std::string copy = "the About file the next restart puts in place";
    const Case copies[] = {
        {1, 'b', S::Stamped, "b stamped on " + copy},
        {1, 'b', S::AlreadyLast, "b not stamped: it is already " + copy + "'s last letter"},
        {1, 'b', S::NoBuildVersion, "b not stamped: no build version of the product can be read"},
        {1, 'b', S::NoRoom, "b not stamped: " + copy + " would be longer than 258 characters"},
        {1, 'b', S::WriteFailed, "b not stamped: " + copy + " cannot be written"},
    };
    for (const Case& c : copies)
        EXPECT_EQ(c.text, vt::LetterText(c.result, c.letter, c.stamp, vt::StampedFile::AboutCopy));
}

TEST(RecordTextTest, TheBinariesCarryTheirFileVersion)
{
    // The test program links the program's resources, version included.
    EXPECT_EQ(VT_VERSION_TEXT, vt::ModuleFileVersion(GetModuleHandleA(nullptr)));
    EXPECT_EQ(GetModuleHandleA(nullptr),
              vt::ModuleOfAddress(reinterpret_cast<const void*>(&vt::ModuleFileVersion)));
}

} // namespace
