// Progress on the display: what is shown for each file, when the display comes
// and goes, and that a run with it comes to the same as a run without it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/product_keys.h"
#include "engine/tell/progress_model.h"
#include "engine/tell/run_progress.h"
#include "engine/update_run.h"
#include "platform/input_queue.h"
#include "platform/progress_window.h"
#include "tests/unit/restart.h"
#include "tests/unit/fixtures.h"
#include "tests/unit/run_fixture.h"

namespace {

using vt::CFilePlan;
using vt::CSectionPlan;
using vt_test::ReadFile;
using vt_test::TempDir;

CFilePlan File(const std::string& target, DWORD size, bool tried = true)
{
    CFilePlan file;
    file.item = target.substr(target.rfind('\\') + 1);
    file.target = target;
    file.sourceSize = size;
    if (!tried)
        file.problem = vt::FileProblem::SourceMissing;
    return file;
}

CSectionPlan Section(const std::string& name, std::vector<CFilePlan> files, bool fits = true)
{
    CSectionPlan plan;
    plan.section = name;
    plan.applies = fits;
    plan.destinationFound = fits;
    plan.files = std::move(files);
    return plan;
}

TEST(ProgressModelTest, TheBarRunsOverTheBytesOfTheFilesThatWillBeTried)
{
    struct Case {
        const char* what;
        std::vector<CSectionPlan> plans;
        unsigned long long total;
    };
    CSectionPlan unreadable = Section("4", {File("C:\\p\\d.dll", 50)});
    unreadable.unreadable = "File is longer than 2047 characters: it cannot be read whole";
    CSectionPlan noDestination = Section("5", {File("C:\\p\\e.dll", 70)});
    noDestination.destinationFound = false;
    const Case cases[] = {
        {"nothing to copy", {}, 0},
        {"two sections", {Section("1", {File("C:\\p\\a.dll", 300), File("C:\\p\\b.dll", 100)}),
                          Section("2", {File("C:\\p\\c.dll", 600)})}, 1000},
        {"a file with a problem is not copied",
         {Section("1", {File("C:\\p\\a.dll", 300), File("C:\\p\\x.dll", 0, false)})}, 300},
        {"a section that does not apply copies nothing",
         {Section("1", {File("C:\\p\\a.dll", 300)}), Section("2", {File("C:\\p\\c.dll", 9)}, false)},
         300},
        {"nor one that cannot be read, nor one without destination",
         {unreadable, noDestination, Section("6", {File("C:\\p\\f.dll", 8)})}, 8},
    };
    for (const Case& c : cases) {
        vt::CProgressModel model;
        for (const CSectionPlan& plan : c.plans)
            model.Planned(plan);
        EXPECT_EQ(c.total, model.Total()) << c.what;
        for (const CSectionPlan& plan : c.plans) {
            // The executor hears only of the files of sections it carries out.
            if (!plan.FilesWillBeTried())
                continue;
            for (size_t i = 0; i < plan.files.size(); ++i) {
                model.StartFile(plan, i);
                model.FileDone(plan.files[i]);
            }
        }
        EXPECT_EQ(c.total, model.Done()) << c.what;
        EXPECT_EQ(c.total == 0 ? 0 : vt::kProgressBarRange, model.Text().position) << c.what;
    }
}

TEST(ProgressModelTest, WhatIsShownForEachFile)
{
    const CSectionPlan one = Section("1", {File("C:\\p\\a.dll", 300), File("C:\\p\\b.dll", 100)});
    CFilePlan tooLong = File("", 0, false);
    tooLong.item = "long.dll";  // no target path could be made
    const CSectionPlan two = Section("2", {File("C:\\q\\c.dll", 600), tooLong});
    vt::CProgressModel model;
    model.Checking("1");
    EXPECT_EQ("Checking section [1]", model.Text().section);
    EXPECT_EQ("", model.Text().file);
    model.Planned(one);
    model.Planned(two);

    struct Step {
        const CSectionPlan& plan;
        size_t index;
        const char* section;
        const char* file;
        int before;  // the bar while the file is copied
        int after;
    };
    const Step steps[] = {
        {one, 0, "Section [1]: file 1 of 2", "C:\\p\\a.dll", 0, 300},
        {one, 1, "Section [1]: file 2 of 2", "C:\\p\\b.dll", 300, 400},
        {two, 0, "Section [2]: file 1 of 2", "C:\\q\\c.dll", 400, 1000},
        {two, 1, "Section [2]: file 2 of 2", "long.dll", 1000, 1000},
    };
    for (const Step& s : steps) {
        model.StartFile(s.plan, s.index);
        EXPECT_EQ(s.section, model.Text().section);
        EXPECT_EQ(s.file, model.Text().file);
        EXPECT_EQ(s.before, model.Text().position) << s.file;
        model.FileDone(s.plan.files[s.index]);
        EXPECT_EQ(s.after, model.Text().position) << s.file;
    }
}

TEST(ProgressModelTest, ASectionDecidedAgainChangesTheTotalNotWhatIsDone)
{
    const CSectionPlan first = Section("1", {File("C:\\p\\a.dll", 500)});
    const CSectionPlan before = Section("2", {File("C:\\p\\b.dll", 500)});
    vt::CProgressModel model;
    model.Planned(first);
    model.Planned(before);
    model.StartFile(first, 0);
    model.FileDone(first.files[0]);
    EXPECT_EQ(500, model.Text().position);

    // The file the first section replaced is now what the second one skips.
    model.Replanned(before, Section("2", {}, false));
    EXPECT_EQ(500u, model.Total());
    EXPECT_EQ(vt::kProgressBarRange, model.Text().position);
    // One that copies more than was counted never runs the bar past its end.
    model.Replanned(Section("2", {}, false), Section("2", {File("C:\\p\\b.dll", 1500)}));
    EXPECT_EQ(2000u, model.Total());
    EXPECT_EQ(250, model.Text().position);
}

// A display that writes down what it is asked, and whether it is still there.
struct CDisplayLog {
    int made = 0;
    std::string caption;
    bool gone = false;
    std::vector<vt::CProgressText> shown;
    int pumps = 0;
};

class CLoggedDisplay : public vt::IProgressDisplay {
public:
    explicit CLoggedDisplay(CDisplayLog& log) : m_log(log) {}
    ~CLoggedDisplay() override { m_log.gone = true; }
    void Show(const vt::CProgressText& text) override { m_log.shown.push_back(text); }
    void Pump() override { ++m_log.pumps; }

private:
    CDisplayLog& m_log;
};

vt::ProgressDisplayMaker LoggedDisplay(CDisplayLog& log, bool canBeMade = true)
{
    return [&log, canBeMade](const char* caption) -> std::unique_ptr<vt::IProgressDisplay> {
        ++log.made;
        log.caption = caption != nullptr ? caption : "(null)";
        if (!canBeMade)
            return nullptr;
        return std::make_unique<CLoggedDisplay>(log);
    };
}

TEST(RunProgressTest, TheDisplayComesAfterASecondAndIsRefreshedAtMostEvery40Ms)
{
    CDisplayLog log;
    DWORD now = 0xFFFFFF00;  // the tick counter wraps during the run
    const CSectionPlan plan = Section("1", {File("C:\\p\\a.dll", 10)});
    {
        vt::CRunProgress progress("Updating", LoggedDisplay(log), [&now] { return now; });
        struct Step { DWORD at; int made; size_t shown; int pumps; };
        const Step steps[] = {
            {0xFFFFFF00 + 10, 0, 0, 0},
            {0xFFFFFF00 + 999, 0, 0, 0},   // not yet a second
            {0xFFFFFF00 + 1000, 1, 1, 0},  // made, and shown at once
            {0xFFFFFF00 + 1039, 1, 1, 1},  // too soon to change: only pumped
            {0xFFFFFF00 + 1040, 1, 2, 1},
            {0xFFFFFF00 + 5000, 1, 3, 1},
        };
        for (const Step& s : steps) {
            now = s.at;
            progress.Checking("1");
            EXPECT_EQ(s.made, log.made) << s.at;
            EXPECT_EQ(s.shown, log.shown.size()) << s.at;
            EXPECT_EQ(s.pumps, log.pumps) << s.at;
        }
        EXPECT_EQ("Updating", log.caption);
        EXPECT_FALSE(log.gone);
    }
    EXPECT_TRUE(log.gone);
}

TEST(RunProgressTest, ADisplayThatCannotBeMadeIsNotTriedAgain)
{
    CDisplayLog log;
    DWORD now = 0;
    vt::CRunProgress progress(nullptr, LoggedDisplay(log, false), [&now] { return now; });
    for (now = 0; now < 5000; now += 500)
        progress.Checking("1");
    EXPECT_EQ(1, log.made);
    EXPECT_EQ("(null)", log.caption);
    EXPECT_FALSE(progress.Showing());
}

// Two sections that replace the same file at the next restart: the second is
// decided again once the first has taken the staging name 0_, which it
// could not use.
struct CTwoSectionRun {
    vt_test::RunFixture f;
    TempDir installed;
    std::string ini;

    CTwoSectionRun()
    {
        f.Reg(vt::kGen2VersionKey, "", "3.10");
        f.dir.Write("a.dll", std::string(3000, 'n'));
        f.dir.Write("b.dll", std::string(1000, 'm'));
        installed.Write("a.dll", "old a");
        const std::string at = "Method=path\r\npath=" + installed.Path() + "\r\nAvailableVer=3.1\r\n";
        ini = f.dir.Write("u.ini", "[Control]\r\nReboot=1\r\n[1]\r\n" + at + "File=a.dll,b.dll\r\n"
                                   "[2]\r\n" + at + "File=a.dll\r\n");
    }

    int Run(vt::CRunEnvironment environment, int& restart)
    {
        // Windows 98: the restart's work lands in the fixture's own Wininit.ini,
        // never in the delayed moves the machine tests share (this test runs
        // beside them); its pauses for the profile cache are not waited here.
        environment.versionQuery = vt_test::Windows98;
        environment.pause = [](DWORD) {};
        return vt::CUpdateLibrary(environment).SetUpdateFiles(ini.c_str(), "Update", &restart);
    }
};

TEST(RunProgressTest, ARunShownOnTheDisplayComesToWhatItComesToWithout)
{
    CTwoSectionRun quiet;
    int quietRestart = -1;
    vt::CRunEnvironment environment = quiet.f.Environment();
    CDisplayLog unused;
    environment.progressDisplay = LoggedDisplay(unused);
    const int quietResult = quiet.Run(environment, quietRestart);
    EXPECT_EQ(0, unused.made);  // a short run shows nothing

    CTwoSectionRun shown;
    int shownRestart = -1;
    CDisplayLog log;
    DWORD now = 0;
    environment = shown.f.Environment();
    environment.progressDisplay = LoggedDisplay(log);
    environment.clock = [&now] { return now += 2000; };  // every step is a while later
    const int shownResult = shown.Run(environment, shownRestart);

    EXPECT_EQ(1, quietResult);
    EXPECT_EQ(quietResult, shownResult);
    EXPECT_EQ(quietRestart, shownRestart);
    for (const char* name : {"a.dll", "0_a.dll", "1_a.dll", "b.dll", "0_b.dll"}) {
        EXPECT_EQ(ReadFile(quiet.installed.File(name)), ReadFile(shown.installed.File(name))) << name;
    }
    EXPECT_EQ(std::string(3000, 'n'), ReadFile(shown.installed.File("1_a.dll")));

    EXPECT_EQ(1, log.made);
    EXPECT_EQ("Update", log.caption);
    EXPECT_TRUE(log.gone);  // before the library returned
    std::vector<std::string> files;
    for (const vt::CProgressText& text : log.shown) {
        if (!text.file.empty())
            files.push_back(text.section + " " + text.file.substr(text.file.rfind('\\') + 1) +
                            " " + std::to_string(text.position));
    }
    // 7,000 bytes in all; section 2, decided again, still copies its 3,000.
    // Each file as it starts, and as it is done.
    const std::vector<std::string> want = {
        "Section [1]: file 1 of 2 a.dll 0",   "Section [1]: file 1 of 2 a.dll 428",
        "Section [1]: file 2 of 2 b.dll 428", "Section [1]: file 2 of 2 b.dll 571",
        "Section [2]: file 1 of 1 a.dll 571", "Section [2]: file 1 of 1 a.dll 1000",
    };
    EXPECT_EQ(want, files);
}

} // namespace

namespace {

// The real window, with or without a display: made or not, it never stops the
// run, and a window that could not be made takes every call quietly.
TEST(ProgressWindowTest, MadeOrNotItTakesEveryCall)
{
    vt::CProgressWindow window("Vtrefresh progress test");
    window.Show("Section [1]: file 1 of 1", "C:\\Program Files\\p\\a.dll", vt::kProgressBarRange / 2);
    window.Show(nullptr, nullptr, vt::kProgressBarRange);
    vt::CProgressWindow::Pump();
    std::printf("progress window %s\n", window.IsValid() ? "made" : "not made");
}

} // namespace

namespace {

// What a thread's queue holds, in order, of the messages posted to it.
std::vector<UINT> QueuedMessages()
{
    std::vector<UINT> found;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        found.push_back(message.message);
    return found;
}

// Keys and clicks typed ahead of a box never reach it; what else the thread
// was sent stays queued, in its order.
TEST(QueuedInputTest, KeysAndClicksGoOtherMessagesStay)
{
    QueuedMessages();  // whatever earlier cases left
    const DWORD thread = GetCurrentThreadId();
    const UINT posted[] = {WM_KEYDOWN,     WM_APP + 1, WM_CHAR,      WM_KEYUP,  WM_SYSKEYDOWN,
                           WM_LBUTTONDOWN, WM_TIMER,   WM_LBUTTONUP, WM_MOUSEMOVE, WM_APP + 2};
    for (UINT message : posted)
        ASSERT_TRUE(PostThreadMessageA(thread, message, VK_RETURN, 0));
    vt::DiscardQueuedInput();
    EXPECT_EQ(QueuedMessages(), (std::vector<UINT>{WM_APP + 1, WM_TIMER, WM_APP + 2}));
}

// The progress window's end takes the keys pressed at it with it: the box
// that follows it must not find them.
TEST(QueuedInputTest, TheProgressWindowTakesItsKeysWithIt)
{
    QueuedMessages();
    {
        vt::CProgressWindow window("Vtrefresh progress test");
        if (!window.IsValid())
            GTEST_SKIP() << "no window can be made here (no display)";
        ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_RETURN, 0));
        ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_CHAR, 'y', 0));
    }
    for (UINT message : QueuedMessages())
        EXPECT_FALSE(message >= WM_KEYFIRST && message <= WM_KEYLAST) << message;
}

} // namespace
