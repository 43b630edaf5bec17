// The run record written by a whole run: the library's part held against what
// happened on disk, the program's part against the boxes it showed, and a
// record that cannot be written changing nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "common/product_keys.h"
#include "common/product_version.h"
#include "common/exit_codes.h"
#include "common/run_log.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "program/updater_program.h"
#include "tests/unit/fixtures.h"
#include "tests/unit/restart.h"
#include "tests/unit/run_fixture.h"
#include "tests/unit/scripted_host.h"

namespace {

using vt_test::ReadFile;
using vt_test::TempDir;
using namespace vt_test::host;

// Splits at each CR LF and drops the line ends, so a blank line comes back as an empty string and
// empty text as no lines at all. Whatever follows the last CR LF is not returned but fails the
// check on start: "a\r\nb" gives just "a" and a failure.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "a line without CR LF";
    return lines;
}

// The star counts only as the last character; without it the whole line must be equal, leading
// spaces included. A line shorter than the text before the star does not match.
bool Matches(const std::string& line, const std::string& want)
{
    // A trailing '*' stands for the rest of the line.
    if (!want.empty() && want.back() == '*')
        return line.compare(0, want.size() - 1, want, 0, want.size() - 1) == 0;
    return line == want;
}

// Each expected line appears, in this order, other lines between them allowed.
void ExpectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& want)
{
    // The position is carried from one expected line to the next and never goes back, which is
    // what enforces the order.
    size_t at = 0;
    for (const std::string& line : want) {
        while (at < lines.size() && !Matches(lines[at], line))
            ++at;
        // The assertion ends this helper, not the test that called it: the caller's later checks
        // still run.
        ASSERT_LT(at, lines.size()) << "missing, or out of order: \"" << line << "\"";
        // Steps past the line just matched, so one line cannot serve two expectations: "
        // failed" expected twice needs two such lines.
        ++at;
    }
}

// A replacement that fails takes back the run's others: the record tells each
// file's step, and that nothing changed.
TEST(LibraryRecordTest, MixedSectionsAreRecordedAsTheyWentOnDisk)
{
    vt_test::RunFixture f;
    TempDir installed;
    f.Reg(vt::kGen2VersionKey, "", "3.10");
    f.dir.Write("a.dll", "new a");
    f.dir.Write("c.dll", "new c");
    installed.Write("a.dll", "old a");
    const std::string held = installed.Write("c.dll", "old c");
    const std::string at = "Method=path\r\npath=" + installed.Path() + "\r\n";
    const std::string ini = f.dir.Write(
        "u.ini", "[Control]\r\nReboot=0\r\nLogFile=run.log\r\n"
                 "[1]\r\n" + at + "AvailableVer=3.1\r\nFile=a.dll\r\nFille=b.dll\r\n"
                 "[2]\r\n" + at + "AvailableVer=9\r\nAvailableVersion=3.1\r\nFile=b.dll\r\n"
                 "[3]\r\n" + at + "AvailableVer=3.1\r\nFile=c.dll\r\n");
    int restart = -1;
    {
        // In use, shared with nobody: the move over it fails with the system's error.
        vt::CKernelHandle open(CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(open.IsValid());
        EXPECT_EQ(2, vt::CUpdateLibrary(f.Environment()).SetUpdateFiles(ini.c_str(), "t", &restart));
    }
    EXPECT_EQ("old a", ReadFile(installed.File("a.dll")));
    EXPECT_EQ("old c", ReadFile(held));
    for (const char* left : {"0_a.dll", "1_a.dll", "0_c.dll"})
        EXPECT_FALSE(vt::PathExists(installed.File(left).c_str())) << left;
    // The second name of the held file could not go with its hold: the
    // restart takes it, and only it.
    EXPECT_TRUE(vt::PathExists(installed.File("1_c.dll").c_str()));
    vt_test::Restart(f.context.windowsDir);
    EXPECT_FALSE(vt::PathExists(installed.File("1_c.dll").c_str()));
    EXPECT_EQ("old c", ReadFile(held));

    const std::vector<std::string> lines = Lines(ReadFile(f.dir.File("run.log")));
    ASSERT_GE(lines.size(), 2u);
    // No program wrote a head: the library begins the block as the program would.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("Vtrefresh run: .+"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("library: .+ \\(file version " +
                                                      std::string(VT_VERSION_TEXT) + "\\)")))
        << lines[1];
    const std::string target = installed.File("a.dll");
    ExpectInOrder(lines, {
        "machine",
        "  product: generation 2, key HKEY_LOCAL_MACHINE\\" + std::string(vt::kGen2VersionKey),
        "  installed versions: \"3.10\"",
        "sections",
        "  [1] applies",
        "    destination: " + installed.Path(),
        "    file \"a.dll\"",
        "      source: " + f.dir.File("a.dll") + " (present, 5 bytes)",
        "      target: " + target + " (present)",
        "      staging: " + installed.File("0_a.dll"),
        "      replaced: now",
        "      outcome: taken back: another file of the run failed: nothing changed",
        "    failed",
        "  [2] skipped: installed version \"3.10\" (generation 2, *",
        "  [3] applies",
        "      replaced: now",
    });
    // A key nothing read, right below its section's first line, whether the
    // section applied or not: the value its author meant was never seen.
    for (const auto& below : std::vector<std::pair<std::string, std::string>>{
             {"  [1] applies", "    key \"Fille\" is read by nothing (did you mean \"File\"?)"},
             {"  [2] skipped: ", "    key \"AvailableVersion\" is read by nothing (did you mean "
                                 "\"AvailableVer\"?)"}}) {
        const auto head = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.rfind(below.first, 0) == 0;
        });
        ASSERT_TRUE(head != lines.end() && head + 1 != lines.end()) << below.first;
        EXPECT_EQ(below.second, *(head + 1));
    }
    EXPECT_EQ(2, std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
                  return l.find("is read by nothing") != std::string::npos;
              }));
    const auto outcome = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("      outcome: failed at ", 0) == 0;
    });
    ASSERT_NE(lines.end(), outcome);
    EXPECT_TRUE(std::regex_match(*outcome,
                                 std::regex("      outcome: failed at the move over the target: "
                                            "error (5|32): .+")))
        << *outcome;
    ExpectInOrder(std::vector<std::string>(outcome, lines.end()),
                  {"    failed", "space", "  [4] ends the list: no Method",
                   "nothing changed: a replacement failed and 1 target was put back",
                   "result: 2 (a section failed), restart flag 0"});
    EXPECT_EQ("result: 2 (a section failed), restart flag 0", lines.back());
}

// A file known to fail stops the run before its first copy: every section that
// applies fails, and the record says why nothing changed.
TEST(LibraryRecordTest, AFileKnownToFailIsRecordedAsTheReasonNothingChanged)
{
    vt_test::RunFixture f;
    TempDir installed;
    f.Reg(vt::kGen2VersionKey, "", "3.10");
    f.dir.Write("a.dll", "new a");
    installed.Write("a.dll", "old a");
    const std::string at = "Method=path\r\npath=" + installed.Path() + "\r\n";
    // missing.dll is never written to the update folder, so section 2 applies but has no source.
    // Section 1 could succeed on its own, which shows that one hopeless section holds back the
    // others.
    const std::string ini = f.dir.Write(
        "u.ini", "[Control]\r\nReboot=0\r\nLogFile=run.log\r\n"
                 "[1]\r\n" + at + "AvailableVer=3.1\r\nFile=a.dll\r\n"
                 "[2]\r\n" + at + "AvailableVer=3.1\r\nFile=missing.dll\r\n");
    // The caller may pass no restart flag; the record still states one.
    EXPECT_EQ(2, vt::CUpdateLibrary(f.Environment()).SetUpdateFiles(ini.c_str(), "t", nullptr));
    EXPECT_EQ("old a", ReadFile(installed.File("a.dll")));
    // Not even the staging copy may exist, because the run has to stop before its first copy and
    // not clean up after it.
    EXPECT_FALSE(vt::PathExists(installed.File("0_a.dll").c_str()));
    ExpectInOrder(Lines(ReadFile(f.dir.File("run.log"))), {
        "  [1] applies",
        "      outcome: not tried: a section that applies cannot succeed: nothing is copied",
        "    failed",
        "  [2] applies",
        "      outcome: not tried: the source file is missing",
        "    failed",
        "nothing changed: a section that applies cannot succeed: nothing was copied",
        "result: 2 (a section failed), restart flag 0",
    });
}

TEST(LibraryRecordTest, WithoutLogFileNothingIsWritten)
{
    vt_test::RunFixture f;
    const std::string ini = f.dir.Write("u.ini", "[Control]\r\nLogFile=\r\n[1]\r\nMethod=path\r\n");
    // The result does not matter here, only what is left in the folder.
    vt::CUpdateLibrary(f.Environment()).SetUpdateFiles(ini.c_str(), "t", nullptr);
    WIN32_FIND_DATAA data;
    // The search finds nothing when no file in the control file's folder ends in .log, and the
    // handle is then invalid.
    vt::CFindHandle find(FindFirstFileA(f.dir.File("*.log").c_str(), &data));
    EXPECT_FALSE(find.IsValid());
}

// LogFile naming a file of the update: the run goes on as without a record,
// and the file is what the update makes of it, byte for byte.
TEST(LibraryRecordTest, TheRecordIsNeverWrittenIntoTheUpdate)
{
    struct Case { const char* what; const char* logFile; };
    const Case cases[] = {
        {"the control file, its last line without a line end", "u.ini"},
        {"a source", "a.dll"},
        {"a target", "TARGET"},
        // No file to tell it by: the plan does, and the program is told to stop.
        {"a target the update adds", "NEWTARGET"},
        {"the staging list", "WINDOWS\\VtStaged.lst"},
        {"the program the control file belongs to", "u.exe"},
        // Past the limit and no record: never rolled aside over, nor written.
        {"a library beside it", "Vtswap.dll"},
    };
    // 102 bytes more than the roll size, so a run that took this file for a record would have
    // reason to roll it aside.
    const std::string library = "MZ" + std::string(vt::kLogRollSize + 100, '\x90');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mark outlives a run and a fixture, so one left by an earlier case would falsify the
        // RecordStopped check below.
        vt::ClearRecordStopped();
        vt_test::RunFixture f;
        TempDir installed;
        f.Reg(vt::kGen2VersionKey, "", "3.10");
        f.dir.Write("a.dll", "new a");
        const std::string target = installed.Write("a.dll", "old a");
        const std::string program = f.dir.Write("u.exe", "MZ program");
        const std::string dll = f.dir.Write("Vtswap.dll", library);
        std::string logFile = c.logFile;
        const bool added = logFile == "NEWTARGET";
        // With the old target gone, the update adds the file instead of replacing it.
        if (added)
            DeleteFileA(target.c_str());
        // The prefix "WINDOWS\" is 8 characters long, so substr(8) leaves "VtStaged.lst", which is
        // then placed in the folder that stands for Windows.
        if (logFile == "TARGET" || added)
            logFile = target;
        else if (logFile.rfind("WINDOWS\\", 0) == 0)
            logFile = f.windows.File(logFile.substr(8));
        // The last line has no line end on purpose: a record appended to this file would run into
        // "File=a.dll" and change the name.
        const std::string control = "[Control]\r\nReboot=0\r\nLogFile=" + logFile +
                                    "\r\n[1]\r\nMethod=path\r\npath=" + installed.Path() +
                                    "\r\nAvailableVer=3.1\r\nFile=a.dll";
        const std::string ini = f.dir.Write("u.ini", control);
        int restart = -1;
        EXPECT_EQ(1, vt::CUpdateLibrary(f.Environment()).SetUpdateFiles(ini.c_str(), "t", &restart));
        EXPECT_EQ(control, ReadFile(ini));
        EXPECT_EQ("new a", ReadFile(f.dir.File("a.dll")));
        EXPECT_EQ("new a", ReadFile(target));
        // The mark is expected in the NEWTARGET case alone, where no file exists yet when the
        // record would begin.
        EXPECT_EQ(added, vt::RecordStopped());
        EXPECT_EQ(std::string::npos, ReadFile(f.windows.File("VtStaged.lst")).find("library:"));
        EXPECT_EQ("MZ program", ReadFile(program));
        // Compared inside EXPECT_TRUE so that a failure does not print the whole large content.
        EXPECT_TRUE(ReadFile(dll) == library);
        EXPECT_FALSE(vt::PathExists((f.dir.File(c.logFile) + ".old").c_str()));
    }
    // Leaves no mark behind for the tests that follow in this process.
    vt::ClearRecordStopped();
}

class ProgramRecordTest : public ScriptedProgramTest {
protected:
    // Returns all boxes the host has shown so far, not just those of this run: a test that
    // compares them needs a fresh host for each run.
    std::vector<Box> Run(const std::string& control)
    {
        WriteControl(control);
        // Qualified because the Run declared here hides the one of the base class.
        return ScriptedProgramTest::Run();
    }
};

TEST_F(ProgramRecordTest, HeadAndOutcomeOfEachWayARunEnds)
{
    struct Case {
        const char* what;
        int result, restart;
        std::deque<int> answers;
        bool restartAccepted;
        std::vector<std::string> outcome;
        bool mayWriteMachine = true;
    };
    const std::string restartBox = "  message: \"" + vt::OneLine(kRestartNow) + "\"";
    const std::string cannotBox = "  message: \"" + vt::OneLine(kCannotRestart) + "\"";
    const std::string notStamped = "  letter: B not stamped: no build version of the product can be read";
    // The record's last line before its end: the code a distribution tool acts on.
    const std::string doneCode = "  exit code: 0 (done, or nothing to update; no restart waits)";
    const std::string pendingCode = "  exit code: 3010 (done; replacements wait for a restart not made)";
    const std::string failedCode = "  exit code: 1603 (the update failed)";
    const Case cases[] = {
        {"failed", 2, 0, {}, true,
         {"  library returned: 2, restart flag 0",
          "  letter: B not stamped: the update was not applied in full", "  restart: not offered",
          "  message: \"ERROR! Update incomplete.\"", "  answer: OK", failedCode}},
        {"nothing", 0, 0, {}, true,
         {"  library returned: 0, restart flag 0",
          "  letter: B not stamped: the update was not applied in full", "  restart: not offered",
          std::string("  message: \"") + kNothing + "\"", "  answer: OK", doneCode}},
        {"done, no restart", 1, 0, {}, true,
         {"  library returned: 1, restart flag 0", notStamped, "  restart: not needed (Reboot=0)",
          std::string("  message: \"") + kDone + "\"", "  answer: OK", doneCode}},
        {"restart refused", 1, 1, {IDYES}, false,
         {"  library returned: 1, restart flag 1", notStamped, restartBox, "  answer: Yes",
          "  restart: requested, refused", cannotBox, "  answer: OK", pendingCode}},
        {"restart accepted", 1, 1, {IDYES}, true,
         {"  library returned: 1, restart flag 1", notStamped, restartBox, "  answer: Yes",
          "  restart: requested, accepted",
          "  exit code: 1641 (done; the restart was requested and accepted)"}},
        {"restart declined", 1, 1, {IDNO}, true,
         {"  library returned: 1, restart flag 1", notStamped, restartBox, "  answer: No",
          "  restart: declined", std::string("  message: \"") + kLater + "\"", "  answer: OK",
          pendingCode}},
        {"no right to change the machine", 1, 1, {}, true,
         {"  stopped: no right to change the machine's settings",
          "  message: \"ERROR! Update incomplete.\"", "  answer: OK", failedCode},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host = ScriptedHost();
        host.programPath = dir.File("Vtrefresh.exe");
        host.result = c.result;
        host.restart = c.restart;
        host.answers = c.answers;
        host.restartAccepted = c.restartAccepted;
        host.mayWriteMachine = c.mayWriteMachine;
        DeleteFileA(dir.File("run.log").c_str());
        Run("[Control]\r\nLogFile=run.log\r\nVersionAddChar=B\r\n");

        const std::vector<std::string> lines = Lines(ReadFile(dir.File("run.log")));
        ASSERT_GE(lines.size(), 10u);
        EXPECT_TRUE(std::regex_match(
            lines[0], std::regex("Vtrefresh run: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d")))
            << lines[0];
        EXPECT_EQ("  program: " + dir.File("Vtrefresh.exe") + " (file version " +
                      VT_VERSION_TEXT + ")", lines[1]);
        EXPECT_EQ("  control file: " + dir.File("Vtrefresh.ini"), lines[2]);
        EXPECT_EQ("control", lines[3]);
        EXPECT_EQ("  DllName: \"Vtswap.dll\", loaded from " + dir.File("Vtswap.dll") + " (missing)",
                  lines[5]);
        EXPECT_EQ("  VersionAddChar: \"B\", appends B", lines[6]);
        EXPECT_EQ("  LogFile: " + dir.File("run.log"), lines[7]);
        EXPECT_EQ("outcome", lines[8]);
        std::vector<std::string> rest(lines.begin() + 9, lines.end());
        std::vector<std::string> want = c.outcome;
        want.push_back("end of run");
        want.push_back("");
        EXPECT_EQ(want, rest);
    }
}

TEST_F(ProgramRecordTest, ARecordThatCannotBeWrittenChangesNothing)
{
    host.result = 1;
    host.restart = 1;
    host.answers = {IDYES};
    // The run without LogFile sets the standard: its boxes and its count of restart requests are
    // what each failing record must reproduce.
    const std::vector<Box> without = Run("[Control]\r\nTitle=T\r\n");
    const int requests = host.restartRequests;
    CreateDirectoryA(dir.File("folder").c_str(), nullptr);
    // Four ways to fail: a folder that does not exist, a name that is itself a folder, a file name
    // of 304 characters where Windows allows 255, and a quoted full path into missing folders.
    const std::string logs[] = {"missing\\run.log", "folder", std::string(300, 'x') + ".log",
                                "\"" + dir.File("nowhere\\x\\run.log") + "\""};
    for (const std::string& log : logs) {
        SCOPED_TRACE(log);
        host = ScriptedHost();
        host.programPath = dir.File("Vtrefresh.exe");
        host.result = 1;
        host.restart = 1;
        host.answers = {IDYES};
        EXPECT_EQ(without, Run("[Control]\r\nTitle=T\r\nLogFile=" + log + "\r\n"));
        EXPECT_EQ(requests, host.restartRequests);
    }
    // The run must not create the folder it lacks in order to write its record.
    EXPECT_FALSE(vt::PathExists(dir.File("missing").c_str()));
}

TEST_F(ProgramRecordTest, TheRecordIsNeverWrittenIntoTheUpdate)
{
    // Makes a.dll a source of the update, and leaves the control file without a final line end so
    // that anything appended would alter its last line.
    const std::string sourced = "\r\n[1]\r\nMethod=path\r\npath=C:\\\r\nFile=a.dll";
    const std::string big = "MZ" + std::string(vt::kLogRollSize + 100, '\x90');
    // LogFile, and the files of the update folder with what each holds.
    struct Case {
        const char* what;
        std::string logFile;
        std::vector<std::pair<std::string, std::string>> files;
        // Given without the extension, while LogFile names the same file with it: the two must
        // still be recognised as one.
        std::string dllName;
    } const cases[] = {
        {"the control file, without a final line end", "Vtrefresh.ini", {}, ""},
        {"a source", "a.dll", {}, ""},
        {"the program", "Vtrefresh.exe", {{"Vtrefresh.exe", "MZ program"}}, ""},
        {"the library, past the limit", "Vtswap.dll", {{"Vtswap.dll", big}}, ""},
        {"the library DllName names", "Lib\\Other.dll", {{"Lib\\Other.dll", "MZ other"}},
         "Lib\\Other"},
        // Any file not begun by a run (a target the program cannot know yet).
        {"a file that is no record, past the limit", "data.bin", {{"data.bin", big}}, ""},
        {"a file that is no record", "notes.txt", {{"notes.txt", "notes\r\n"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Renews the host but not the folder: files written by earlier cases are still there.
        Reset();
        host.result = 1;
        dir.Write("a.dll", "new a");
        for (const auto& file : c.files)
            dir.Write(file.first, file.second);
        const std::string control = "[Control]\r\nReboot=0\r\nLogFile=" + c.logFile +
                                    (c.dllName.empty() ? "" : "\r\nDllName=" + c.dllName) +
                                    sourced;
        Run(control);
        EXPECT_EQ(vt::kExitDone, exitCode);
        EXPECT_EQ(control, ReadFile(dir.File("Vtrefresh.ini")));
        // The scripted library copies nothing, so a change to this file could come only from the
        // record.
        EXPECT_EQ("new a", ReadFile(dir.File("a.dll")));
        for (const auto& file : c.files) {
            EXPECT_TRUE(file.second == ReadFile(dir.File(file.first))) << file.first;
            EXPECT_FALSE(vt::PathExists((dir.File(file.first) + ".old").c_str())) << file.first;
        }
    }
}

TEST_F(ProgramRecordTest, ARecordTheLibraryStoppedGetsNoOutcome)
{
    // The scripted library sets the stop mark during its call, when the program has already
    // written the head. That is why the head is expected and the outcome is not.
    host.result = 1;
    host.libraryStopsRecord = true;
    Run("[Control]\r\nReboot=0\r\nLogFile=run.log\r\n");
    const std::string text = ReadFile(dir.File("run.log"));
    EXPECT_EQ(0u, text.rfind("Vtrefresh run: ", 0));
    EXPECT_EQ(std::string::npos, text.find("outcome"));

    // The next run starts afresh: the mark of the one before is not taken over.
    host.libraryStopsRecord = false;
    Run("[Control]\r\nReboot=0\r\nLogFile=run.log\r\n");
    // The first run wrote no such line, so finding it proves that the second run recorded to its
    // end.
    EXPECT_NE(std::string::npos, ReadFile(dir.File("run.log")).find("end of run"));
}

TEST_F(ProgramRecordTest, AnOvergrownRecordIsRolledAsideBeforeTheRun)
{
    // The lead makes this file count as a run record, unlike the data.bin case above, which is
    // just as overgrown but must be left alone. Lead and line end come on top of the roll size, so
    // the file is past the limit.
    const std::string old = vt::kRecordLead + std::string(vt::kLogRollSize, 'o') + "\r\n";
    dir.Write("run.log", old);
    Run("[Control]\r\nLogFile=run.log\r\n");
    EXPECT_EQ(old, ReadFile(dir.File("run.log.old")));
    EXPECT_EQ(0u, ReadFile(dir.File("run.log")).rfind("Vtrefresh run: ", 0));

    // Not past the limit: the next run appends.
    Run("[Control]\r\nLogFile=run.log\r\n");
    const std::string text = ReadFile(dir.File("run.log"));
    // The blank line between the two blocks shows that the second run was added to the same file.
    EXPECT_NE(std::string::npos, text.find("end of run\r\n\r\nVtrefresh run: "));
    // Still the first overgrown record: the second run did not roll again, which would have
    // replaced it.
    EXPECT_EQ(old, ReadFile(dir.File("run.log.old")));
}

} // namespace

namespace {

// The program's head taken back out of a file the library finds among the
// targets: only while the file is exactly as the program left it.
TEST(RecordHeadTest, TakenBackOnlyFromTheFileAsTheProgramLeftIt)
{
    const std::string product = "Vtrefresh run: a product file that begins like a record\r\n";
    const std::string head = "Vtrefresh run: 2027-01-04 06:24:36\r\n  program: C:\\u\\u.exe\r\n";
    struct Case {
        const char* what;
        std::string then;    // what became of the file after the head
        bool marked;         // the program said where its head lies
        bool cut;
    };
    const Case cases[] = {
        {"as the program left it", "", true, true},
        {"someone wrote after it", "more\r\n", true, false},
        {"no head was written", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.Write("f01.txt", product + head + c.then);
        vt::ClearRecordHead();
        if (c.marked)
            vt::MarkRecordHead(product.size(), product.size() + head.size());
        EXPECT_EQ(c.cut, vt::TakeBackRecordHead(path));
        EXPECT_EQ(c.cut ? product : product + head + c.then, ReadFile(path));
    }
    // Where the head should begin, the file holds other bytes: not the program's.
    TempDir dir;
    const std::string path = dir.Write("f01.txt", product + "someone else's line\r\n");
    vt::MarkRecordHead(product.size(), product.size() + 21);
    EXPECT_FALSE(vt::TakeBackRecordHead(path));
    EXPECT_EQ(product + "someone else's line\r\n", ReadFile(path));
    vt::ClearRecordHead();
}

} // namespace
