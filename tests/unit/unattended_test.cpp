// Runs that software-distribution tools start: switches, exit codes, and a run
// that shows no window when no one is to see it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/control_file.h"
#include "common/program_switches.h"
#include "common/run_log.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "program/command_line.h"
#include "common/exit_codes.h"
#include "program/messages.h"
#include "program/program_record.h"
#include "tests/unit/fixtures.h"
#include "tests/unit/scripted_host.h"

namespace {

using namespace vt_test::host;

// Each row is a whole command line and what ParseRunSwitches must make of it. Parsing goes on past
// a word it does not know: "/quiet /passive" still sets quiet and names "/passive". In "/log -log
// x.log" the first /log is the word complained of, yet the second still takes x.log as its file.
TEST(RunSwitchesTest, TheWordsOfACommandLine)
{
    // notUnderstood holds the word as it was typed and is empty when the whole line was
    // understood. For two switches that contradict each other it names both, and both flags stay
    // set.
    struct Case {
        const char* line;
        bool quiet, noRestart, forceRestart, usage;
        const char* logFile;
        const char* notUnderstood;
    } const cases[] = {
        {"", false, false, false, false, "", ""},
        {"   ", false, false, false, false, "", ""},
        {"/quiet", true, false, false, false, "", ""},
        {"-QUIET /NoRestart", true, true, false, false, "", ""},
        {"/forcerestart", false, false, true, false, "", ""},
        {"/?", false, false, false, true, "", ""},
        {"-?", false, false, false, true, "", ""},
        {"/log C:\\Logs\\run.log", false, false, false, false, "C:\\Logs\\run.log", ""},
        {"/LOG \"C:\\My Logs\\run.log\" /quiet", true, false, false, false, "C:\\My Logs\\run.log", ""},
        {"/log", false, false, false, false, "", "/log"},           // no file
        {"/log \"\"", false, false, false, false, "", "/log"},
        // A switch after /log is a file name forgotten, not a file: the run
        // would not be quiet where the tool asked it to be.
        {"/log /quiet", true, false, false, false, "", "/log"},
        {"/quiet /log -NORESTART", true, true, false, false, "", "/log"},
        {"/log /? ", false, false, false, true, "", "/log"},
        {"/log -log x.log", false, false, false, false, "x.log", "/log"},
        {"/log -x.log", false, false, false, false, "-x.log", ""},
        {"/quiet /passive", true, false, false, false, "", "/passive"},  // quiet still known
        {"quiet", false, false, false, false, "", "quiet"},          // no '/' or '-'
        {"/quieter", false, false, false, false, "", "/quieter"},
        {"/q", false, false, false, false, "", "/q"},
        {"/", false, false, false, false, "", "/"},
        {"/norestart /forcerestart", false, true, true, false, "", "/norestart with /forcerestart"},
    };
    for (const Case& c : cases) {
        const vt::CRunSwitches s = vt::ParseRunSwitches(c.line);
        EXPECT_EQ(c.quiet, s.quiet) << c.line;
        EXPECT_EQ(c.noRestart, s.noRestart) << c.line;
        EXPECT_EQ(c.forceRestart, s.forceRestart) << c.line;
        EXPECT_EQ(c.usage, s.usage) << c.line;
        EXPECT_EQ(c.logFile, s.logFile) << c.line;
        EXPECT_EQ(c.notUnderstood, s.notUnderstood) << c.line;
    }
    // A null command line counts as one with nothing wrong in it, just as "" does in the table.
    EXPECT_TRUE(vt::ParseRunSwitches(nullptr).notUnderstood.empty());
}

// What the usage box and the record say of the first word not understood: the
// switch it most likely meant, with the '/' or '-' it was typed with.
TEST(RunSwitchesTest, AWordNotUnderstoodIsNamedWithTheNearestSwitch)
{
    // problem is the full text shown to the user, empty for a line that is understood. The word is
    // quoted as typed and the suggestion is in lower case: "/QUEIT" brings "/quiet". A word too
    // far from every switch gets no suggestion, so "/reboot" has none where "/forcereboot" has
    // "/forcerestart".
    const struct {
        const char* line;
        const char* problem;
    } cases[] = {
        {"/quite", "unknown switch \"/quite\" (did you mean \"/quiet\"?)"},
        {"/QUEIT /norestart", "unknown switch \"/QUEIT\" (did you mean \"/quiet\"?)"},
        {"-norestar", "unknown switch \"-norestar\" (did you mean \"-norestart\"?)"},
        {"/forcereboot", "unknown switch \"/forcereboot\" (did you mean \"/forcerestart\"?)"},
        {"/reboot", "unknown switch \"/reboot\""},
        {"/lg x.log", "unknown switch \"/lg\" (did you mean \"/log\"?)"},
        {"/passive", "unknown switch \"/passive\""},
        {"/q", "unknown switch \"/q\""},
        {"quiet", "\"quiet\" is not a switch (did you mean \"/quiet\"?)"},
        {"/quiet setup.ini", "\"setup.ini\" is not a switch"},
        {"/log", "\"/log\" needs a file name after it"},
        {"/log /quiet", "\"/log\" needs a file name after it"},
        {"\"\"", "an empty word (\"\") is not a switch"},
        {"/norestart /forcerestart",
         "/norestart with /forcerestart: the restart cannot be both left and made"},
        {"/quiet /norestart /log x.log", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.problem, vt::ParseRunSwitches(c.line).problem) << c.line;
}

// The undo switches with the others, and the contradictions among them: a run
// takes the update back, removes its undo set, or applies it keeping one, never
// two of these.
TEST(RunSwitchesTest, TheUndoSwitches)
{
    // The three flags are what was typed; ask is the one action UndoAskOf draws from them. Where
    // several are set, Undo goes before the other two and Drop before Keep: "/keepundo -DROPUNDO"
    // gives Drop. The same switch given twice is no contradiction.
    const struct {
        const char* line;
        bool undo, keepUndo, dropUndo;
        vt::UndoAsk ask;
        const char* problem;
    } cases[] = {
        {"", false, false, false, vt::UndoAsk::None, ""},
        {"/undo", true, false, false, vt::UndoAsk::Undo, ""},
        {"-UNDO /quiet /norestart /log x.log", true, false, false, vt::UndoAsk::Undo, ""},
        {"/undo /forcerestart", true, false, false, vt::UndoAsk::Undo, ""},
        {"/undo -Undo", true, false, false, vt::UndoAsk::Undo, ""},
        {"/KeepUndo /quiet", false, true, false, vt::UndoAsk::Keep, ""},
        {"-dropundo /log \"C:\\My Logs\\run.log\"", false, false, true, vt::UndoAsk::Drop, ""},
        {"/undo /keepundo", true, true, false, vt::UndoAsk::Undo,
         "/undo with /keepundo: the update cannot be taken back and applied in one run"},
        {"/dropundo /undo", true, false, true, vt::UndoAsk::Undo,
         "/undo with /dropundo: the undo set cannot be both used and removed"},
        {"/keepundo -DROPUNDO", false, true, true, vt::UndoAsk::Drop,
         "/keepundo with /dropundo: the undo set cannot be both kept and removed"},
        {"/undo /keepundo /dropundo", true, true, true, vt::UndoAsk::Undo,
         "/undo with /keepundo: the update cannot be taken back and applied in one run"},
        // The first thing wrong is the one named.
        {"/norestart /forcerestart /undo /dropundo", true, false, true, vt::UndoAsk::Undo,
         "/norestart with /forcerestart: the restart cannot be both left and made"},
        {"/undoo", false, false, false, vt::UndoAsk::None,
         "unknown switch \"/undoo\" (did you mean \"/undo\"?)"},
        {"-keepundoo", false, false, false, vt::UndoAsk::None,
         "unknown switch \"-keepundoo\" (did you mean \"-keepundo\"?)"},
        {"/dropudno", false, false, false, vt::UndoAsk::None,
         "unknown switch \"/dropudno\" (did you mean \"/dropundo\"?)"},
        {"undo", false, false, false, vt::UndoAsk::None,
         "\"undo\" is not a switch (did you mean \"/undo\"?)"},
        {"/undo /log", true, false, false, vt::UndoAsk::Undo, "\"/log\" needs a file name after it"},
        {"/log /undo", true, false, false, vt::UndoAsk::Undo, "\"/log\" needs a file name after it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const vt::CRunSwitches s = vt::ParseRunSwitches(c.line);
        EXPECT_EQ(c.undo, s.undo);
        EXPECT_EQ(c.keepUndo, s.keepUndo);
        EXPECT_EQ(c.dropUndo, s.dropUndo);
        // A contradictory line still yields an ask, so the ask alone does not tell whether the
        // line may be acted on; problem and notUnderstood do.
        EXPECT_EQ(c.ask, vt::UndoAskOf(s));
        EXPECT_EQ(c.problem, s.problem);
        // The two fields go together: either both are empty or both are filled, whichever of them
        // a caller looks at.
        EXPECT_EQ(std::string(c.problem).empty(), s.notUnderstood.empty());
    }
}

// The fixture for whole runs. A test scripts the host, calls Run with parsed switches and gets
// back the boxes shown; the exit code is then in exitCode, and the host's libraryCalls and
// restartRequests tell what the run did.
class UnattendedRunTest : public ScriptedProgramTest {
protected:
    // The quiet setting and the log file handed to the library outlast the run that set them. They
    // are cleared here so that one test's switches do not reach the next test in the same process.
    void TearDown() override { vt::HandSwitchesToLibrary(false, std::string()); }
};

// Every outcome the tools tell apart, each with and without a window.
TEST_F(UnattendedRunTest, EachOutcomeHasItsExitCode)
{
    // The boxes a run may show, with text, title and the exact style flags. Whole boxes are
    // compared, so a changed flag fails a row as a changed text does.
    const Box ask{kRestartNow, kTitle, MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO};
    const Box done{kDone, kTitle, MB_SYSTEMMODAL};
    const Box later{kLater, kTitle, MB_OK};
    const Box failed{kFailed, kTitle, MB_SYSTEMMODAL | MB_ICONEXCLAMATION};
    const Box nothing{kNothing, kTitle, MB_SYSTEMMODAL};
    const Box cannot{kCannotRestart, kTitle, MB_SETFOREGROUND | MB_ICONEXCLAMATION};
    // Each row scripts the library, the user's answer and the system's reply, then gives the boxes
    // in the order they must appear. The codes are the numbers Windows Installer uses, which
    // distribution tools already know how to read.
    struct Case {
        const char* name;
        const char* switches;
        bool control;      // the control file is there
        // What the scripted library reports. By the rows below, 1 ends as done, 0 as nothing to
        // update and 2 as failed.
        int result;
        // 1 when the update needs a restart to be complete. With 0 neither /norestart nor
        // /forcerestart changes the outcome: the run ends with the done box and code 0.
        int restart;
        int answer;        // to the restart question
        bool accepted;     // the restart request
        std::vector<Box> boxes;
        // Requests made, not requests granted: a refused restart counts 1 here too, and the run
        // ends with 3010 because the restart is still to come.
        int restartRequests;
        int code;
    } const cases[] = {
        {"done", "", true, 1, 0, 0, true, {done}, 0, 0},
        {"nothing to update", "", true, 0, 0, 0, true, {nothing}, 0, 0},
        {"no control file", "", false, 0, 0, 0, true, {nothing}, 0, 1619},
        {"failed", "", true, 2, 0, 0, true, {failed}, 0, 1603},
        {"restart declined", "", true, 1, 1, IDNO, true, {ask, later}, 0, 3010},
        {"restart accepted", "", true, 1, 1, IDYES, true, {ask}, 1, 1641},
        {"restart refused", "", true, 1, 1, IDYES, false, {ask, cannot}, 1, 3010},
        {"/norestart", "/norestart", true, 1, 1, 0, true, {done, later}, 0, 3010},
        {"/norestart, none needed", "/norestart", true, 1, 0, 0, true, {done}, 0, 0},
        {"/forcerestart", "/forcerestart", true, 1, 1, 0, true, {}, 1, 1641},
        {"/forcerestart refused", "/forcerestart", true, 1, 1, 0, false, {cannot}, 1, 3010},
        {"/forcerestart, none needed", "/forcerestart", true, 1, 0, 0, true, {done}, 0, 0},
        {"quiet, done", "/quiet", true, 1, 0, 0, true, {}, 0, 0},
        {"quiet, restart waits", "/quiet", true, 1, 1, 0, true, {}, 0, 3010},
        {"quiet, restart forced", "/quiet /forcerestart", true, 1, 1, 0, true, {}, 1, 1641},
        {"quiet, restart refused", "/quiet /forcerestart", true, 1, 1, 0, false, {}, 1, 3010},
        {"quiet, failed", "/quiet", true, 2, 0, 0, true, {}, 0, 1603},
        {"quiet, no control file", "/quiet", false, 0, 0, 0, true, {}, 0, 1619},
        {"usage", "/?", true, 1, 0, 0, true, {}, 0, 0},
        {"usage, quiet", "/? /quiet", true, 1, 0, 0, true, {}, 0, 0},
        {"not understood", "/passive", true, 1, 0, 0, true, {}, 0, 1639},
        {"not understood, quiet", "/quiet /x", true, 1, 0, 0, true, {}, 0, 1639},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // Reset leaves the folder's files alone, so the control file of the row before has to go,
        // or the rows without one would find it.
        DeleteFileA(dir.File("Vtrefresh.ini").c_str());
        if (c.control)
            WriteControl("[Control]\r\n");
        host.result = c.result;
        host.restart = c.restart;
        // 0 stands for no answer scripted: those rows expect that the restart question is never
        // asked.
        if (c.answer != 0)
            host.answers = {c.answer};
        host.restartAccepted = c.accepted;
        const std::vector<Box> boxes = Run(vt::ParseRunSwitches(c.switches));
        const std::string switches = c.switches;
        // The usage rows leave their boxes column empty and are checked here by text instead.
        // "/quiet /x" takes the other branch, where its empty column is exactly what a quiet run
        // must show.
        if (switches.find("/?") != std::string::npos || switches.find("/passive") != std::string::npos) {
            // The usage box, and nothing run.
            EXPECT_EQ(switches.find("/quiet") == std::string::npos ? 1u : 0u, boxes.size());
            if (!boxes.empty()) {
                // "/?" brings the usage text alone. "/passive" brings the same text with the
                // problem and a blank line ahead of it.
                EXPECT_EQ(switches == "/?" ? host.LoadText(IDS_USAGE)
                                           : "Vtrefresh: unknown switch \"/passive\"\n\n" +
                                                 host.LoadText(IDS_USAGE),
                          boxes[0].text);
            }
            EXPECT_TRUE(host.libraryCalls.empty());
        } else {
            EXPECT_EQ(c.boxes, boxes);
        }
        EXPECT_EQ(c.restartRequests, host.restartRequests);
        EXPECT_EQ(c.code, exitCode);
    }
}

// A tool that runs the program unattended sees no box: the record says which
// word stopped the run, and the code it ends with. Nothing else is done.
TEST_F(UnattendedRunTest, ACommandLineNotUnderstoodIsInTheRecord)
{
    const std::string usage = host.LoadText(IDS_USAGE);
    const std::string box = "Vtrefresh: unknown switch \"/quite\" (did you mean \"/quiet\"?)";
    const std::string stopped =
        "  stopped: the command line is not understood: unknown switch \"/quite\" (did you mean "
        "\"/quiet\"?)";
    const std::string code = "  exit code: 1639 (a command line it does not understand)";
    // outcome lists the lines wanted under the record's outcome heading, in order. The box text
    // goes through vt::OneLine because the record keeps it on a single line. The answer line
    // belongs to the shown box only.
    const struct {
        const char* what;
        const char* switches;
        bool firstCopy;
        std::vector<std::string> outcome;  // empty: no record
    } cases[] = {
        {"shown", "/quite", true,
         {stopped, "  message: \"" + vt::OneLine(box + "\n\n" + usage) + "\"", "  answer: OK", code}},
        {"quiet", "/quiet /quite", true,
         {stopped,
          "  message (not shown: no window in this run): \"" + vt::OneLine(box + "\n\n" + usage) +
              "\"",
          code}},
        // Its block would break into the other copy's.
        {"another copy runs", "/quiet /quite", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        host.firstCopy = c.firstCopy;
        // A record left by the row before would spoil both kinds of check: the last row wants no
        // file at all, and the others compare from the first outcome heading to the end of the
        // file.
        DeleteFileA(dir.File("run.log").c_str());
        // A usable control file with a section to apply, so that only the command line can be what
        // stops the run. LogFile sends the record to run.log beside it.
        WriteControl("[Control]\r\nLogFile=run.log\r\n[1]\r\nMethod=path\r\npath=x\r\n");
        const std::vector<Box> boxes = Run(vt::ParseRunSwitches(c.switches));
        // This holds for the last row as well: with another copy running, a bad command line still
        // ends with its own code and not with kExitAlreadyRunning.
        EXPECT_EQ(vt::kExitBadCommandLine, exitCode);
        EXPECT_TRUE(host.libraryCalls.empty());
        if (std::string(c.switches).find("/quiet") == std::string::npos) {
            // The parentheses around the vector are needed: the preprocessor does not take braces
            // as grouping and would split the macro's arguments at the commas inside them.
            EXPECT_EQ((std::vector<Box>{{box + "\n\n" + usage, kTitle, MB_OK}}), boxes);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        if (c.outcome.empty()) {
            EXPECT_FALSE(vt::PathExists(dir.File("run.log").c_str()));
            continue;
        }
        const std::string record = vt_test::ReadFile(dir.File("run.log"));
        const std::string head = "\r\noutcome\r\n";
        const size_t outcome = record.find(head);
        // The test stops here if the heading is missing. Otherwise npos plus the heading's 11
        // characters would wrap round to 10, and the comparison below would start at a meaningless
        // place.
        ASSERT_NE(std::string::npos, outcome) << record;
        std::string want;
        for (const std::string& line : c.outcome)
            want += line + "\r\n";
        // The rest of the file is compared, not searched, so an extra line anywhere after the
        // heading fails too.
        EXPECT_EQ(want + "end of run\r\n\r\n", record.substr(outcome + head.size())) << record;
    }
}

// A command line not understood changes nothing for its record: /log naming
// one of the update's own files leaves it as it was, and a folder /log names
// that is not there is not made.
TEST_F(UnattendedRunTest, ACommandLineNotUnderstoodChangesNothingForItsRecord)
{
    // There is no LogFile here, so /log is the only thing that names a place for the record.
    const std::string control = "[Control]\r\n[1]\r\nMethod=path\r\npath=x\r\n";
    const struct {
        const char* what;
        std::string log;
    } cases[] = {
        {"the control file", dir.File("Vtrefresh.ini")},
        {"a folder not there", dir.File("Logs\\run.log")},
        // Not a record but a stream of a file a: a run refuses it too.
        {"a path no record may have", dir.File("a:b.log")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        // Written anew for each row, so that the comparison below sees only what this row's run
        // did to it.
        WriteControl(control);
        // /log is itself well formed and stands before the bad word, so the run knows the file
        // name when it refuses the line. The quotes keep a path with spaces in one piece.
        const std::string line = "/quiet /log \"" + c.log + "\" /quite";
        EXPECT_TRUE(Run(vt::ParseRunSwitches(line.c_str())).empty());
        EXPECT_EQ(vt::kExitBadCommandLine, exitCode);
        // This is the check for the first row, where /log names the control file itself. The ones
        // below are for the other rows, but all of them are made each time.
        EXPECT_EQ(control, vt_test::ReadFile(dir.File("Vtrefresh.ini")));
        EXPECT_FALSE(vt::PathExists(dir.File("Logs").c_str()));
        // On NTFS, opening "a:b.log" for writing creates the file a to carry the stream, so both
        // names are looked for.
        EXPECT_FALSE(vt::PathExists(dir.File("a").c_str()));
        EXPECT_FALSE(vt::PathExists(dir.File("a:b.log").c_str()));
    }
}

// Three runs that end before any update is applied. A second copy ends without a box even when it
// was not asked to be quiet. A library that does not load, or that the control file does not name,
// ends with the same code as a missing control file.
TEST_F(UnattendedRunTest, ASecondCopyAndALibraryThatCannotBeCalled)
{
    host.firstCopy = false;
    EXPECT_TRUE(Run().empty());
    EXPECT_EQ(vt::kExitAlreadyRunning, exitCode);
    EXPECT_TRUE(host.libraryCalls.empty());

    Reset();
    WriteControl("[Control]\r\n");
    host.libraryLoads = false;
    EXPECT_EQ((std::vector<Box>{{kNothing, kTitle, MB_SYSTEMMODAL}}), Run());
    EXPECT_EQ(vt::kExitNoControlFile, exitCode);

    Reset();
    WriteControl("[Control]\r\nDllName=\r\n");  // names nothing that can be loaded
    Run();
    EXPECT_EQ(vt::kExitNoControlFile, exitCode);
}

// No one sees the screen: no window, no restart unless a tool asked for it.
TEST_F(UnattendedRunTest, AnInvisibleScreenIsAQuietRun)
{
    // The switches are left out on purpose: the invisible screen alone must make the run quiet.
    // The restart is then left pending, since there is no one to put the question to.
    WriteControl("[Control]\r\n");
    host.screenVisible = false;
    host.result = 1;
    host.restart = 1;
    EXPECT_TRUE(Run().empty());
    EXPECT_EQ(vt::kExitRestartPending, exitCode);
    EXPECT_EQ(0, host.restartRequests);

    // Reset puts the host's script back, so the settings are made again. The control file written
    // above stays and serves this run too.
    Reset();
    host.screenVisible = false;
    host.result = 1;
    host.restart = 1;
    EXPECT_TRUE(Run(vt::ParseRunSwitches("/forcerestart")).empty());
    EXPECT_EQ(vt::kExitRestartStarted, exitCode);
    EXPECT_EQ(1, host.restartRequests);
}

// A control file that is there but cannot be read is a failure, not "nothing to
// update": the library is not called.
TEST_F(UnattendedRunTest, AControlFileThatCannotBeReadFails)
{
    const Box failed{kFailed, kTitle, MB_SYSTEMMODAL | MB_ICONEXCLAMATION};
    // A folder by the control file's name is there for anyone who looks, but cannot be opened and
    // read as a file.
    ASSERT_TRUE(CreateDirectoryA(dir.File("Vtrefresh.ini").c_str(), nullptr));
    EXPECT_EQ(std::vector<Box>{failed}, Run());
    EXPECT_EQ(vt::kExitNoControlFile, exitCode);
    EXPECT_TRUE(host.libraryCalls.empty());
    // The folder must be gone before a file of the same name can be written below.
    RemoveDirectoryA(dir.File("Vtrefresh.ini").c_str());

    Reset();
    const std::string control = dir.Write("Vtrefresh.ini", "[Control]\r\n");
    {
        // Share mode 0 refuses every other open while this handle lives, even from the same
        // process. The block closes it before the next cases begin.
        const vt::CKernelHandle held(CreateFileA(control.c_str(), GENERIC_READ, 0, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held.IsValid());
        EXPECT_EQ(std::vector<Box>{failed}, Run());
        EXPECT_EQ(vt::kExitNoControlFile, exitCode);
        EXPECT_TRUE(host.libraryCalls.empty());
    }

    // A program path too long for the buffer the control file's name is made
    // in, and one the buffer holds but no file of the system can have.
    for (const size_t length : {vt::kControlPathSize, size_t(2000)}) {
        Reset();
        // The path comes to length + 7 characters: 7 more than kControlPathSize in the first pass,
        // and 2007 in the second, far beyond MAX_PATH.
        host.programPath = "C:\\" + std::string(length, 'p') + ".exe";
        EXPECT_EQ(std::vector<Box>{failed}, Run()) << length;
        EXPECT_EQ(vt::kExitNoControlFile, exitCode) << length;
        EXPECT_TRUE(host.libraryCalls.empty()) << length;
    }
}

// /log: the record goes to the file named, for the program and the library
// alike, whatever LogFile says; nothing inherited counts.
TEST_F(UnattendedRunTest, TheLogSwitchWinsOverLogFile)
{
    WriteControl("[Control]\r\nLogFile=control.log\r\n");
    const std::string control = dir.File("Vtrefresh.ini");
    // The answer before any switch is handed on, to set against the one after the run.
    EXPECT_EQ(dir.File("control.log"), vt::LogFilePath(vt::CControlReader(control), vt::CCharRules()));
    host.result = 1;
    const std::string line = "/quiet /log \"" + dir.File("switch log.txt") + "\"";
    Run(vt::ParseRunSwitches(line.c_str()));
    // Same control file, another answer: the switch stays in force after Run has returned, which
    // is how library code that asks later gets the same file as the program.
    EXPECT_EQ(dir.File("switch log.txt"), vt::LogFilePath(vt::CControlReader(control), vt::CCharRules()));
    const std::string record = vt_test::ReadFile(dir.File("switch log.txt"));
    EXPECT_NE(std::string::npos, record.find("Vtrefresh run: ")) << record;
    EXPECT_NE(std::string::npos, record.find("message (not shown: no window in this run): "
                                             "\"Update complete successfully !!\""))
        << record;
    // The switch replaces LogFile; the record is not written to both.
    EXPECT_FALSE(vt::PathExists(dir.File("control.log").c_str()));
    EXPECT_TRUE(vt::QuietRun());

    // The next run without switches clears what this one handed on.
    Reset();
    // Run without switches must itself put back the quiet setting and the log file, as the two
    // checks after it show.
    Run();
    EXPECT_FALSE(vt::QuietRun());
    EXPECT_EQ(dir.File("control.log"), vt::LogFilePath(vt::CControlReader(control), vt::CCharRules()));
}

// /log names the administrator's only window on the run: a missing folder is
// made; a record that still cannot be written changes nothing, with 1622.
TEST_F(UnattendedRunTest, ALogSwitchThatCannotBeWrittenChangesNothing)
{
    // Two folders deep with neither there, so the run has to make both levels.
    const std::string nested = dir.File("logs\\fleet\\run.log");
    Reset();
    WriteControl("[Control]\r\n");
    host.result = 1;
    Run(vt::ParseRunSwitches(("/quiet /log " + nested).c_str()));
    EXPECT_EQ(vt::kExitDone, exitCode);
    // rfind with position 0 can match only at the very start, so this asks whether the file begins
    // with the record's lead.
    EXPECT_EQ(0u, vt_test::ReadFile(nested).rfind(vt::kRecordLead, 0));

    CreateDirectoryA(dir.File("folder").c_str(), nullptr);
    // It already begins as a run record does, so the read-only attribute is the only thing that
    // can be wrong with it.
    const std::string readOnly = dir.Write("readonly.log", vt::kRecordLead);
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    const std::string notes = dir.Write("notes.txt", "notes\r\n");
    // No folder can be made beneath a plain file, which is what the last row runs into.
    dir.Write("blocker", "a file where a folder is asked for");
    struct Case {
        const char* what;
        std::string log;
        const char* said;
    } const cases[] = {
        {"a folder", dir.File("folder"), "it is a folder"},
        {"read-only", readOnly, "read-only"},
        {"not a record", notes, "not a run record"},
        {"the control file", dir.File("Vtrefresh.ini"), "is the control file"},
        {"a folder that cannot be made", dir.File("blocker\\x\\run.log"), "cannot be made"},
    };
    for (const Case& c : cases) {
        // Each log is tried with and without a window: the code is the same, and only the box goes
        // away.
        for (bool quiet : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (quiet ? ", quiet" : ""));
            Reset();
            host.result = 1;
            const std::string line = std::string(quiet ? "/quiet " : "") + "/log \"" + c.log + "\"";
            const std::vector<Box> boxes = Run(vt::ParseRunSwitches(line.c_str()));
            EXPECT_EQ(vt::kExitLogUnwritable, exitCode);
            EXPECT_TRUE(host.libraryCalls.empty());
            // Stops the test on a wrong count, because boxes[0] is read next.
            ASSERT_EQ(quiet ? 0u : 1u, boxes.size());
            if (!quiet) {
                EXPECT_NE(std::string::npos, boxes[0].text.find(c.said)) << boxes[0].text;
                EXPECT_NE(std::string::npos, boxes[0].text.find("1622")) << boxes[0].text;
            }
        }
    }
    // Checked once after all the rows: neither file that /log was pointed at has taken in a single
    // byte of a record.
    EXPECT_EQ("notes\r\n", vt_test::ReadFile(notes));
    EXPECT_EQ("[Control]\r\n", vt_test::ReadFile(dir.File("Vtrefresh.ini")));
    // Windows does not delete a file that is read-only, so the attribute is taken off before the
    // folder is cleared.
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

} // namespace
