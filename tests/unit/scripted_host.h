// The updater program's host with scripted answers, recording what the run
// asked of it: every branch of the run without a real box or restart.
#pragma once

#include <windows.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/run_log.h"
#include "program/host.h"
#include "program/updater_program.h"
#include "tests/unit/fixtures.h"

namespace vt_test {
namespace host {

struct Box {
    std::string text;
    std::string caption;
    UINT style;
};

inline bool operator==(const Box& a, const Box& b)
{
    return a.text == b.text && a.caption == b.caption && a.style == b.style;
}

inline std::ostream& operator<<(std::ostream& os, const Box& b)
{
    return os << "{\"" << b.text << "\", \"" << b.caption << "\", 0x" << std::hex << b.style
              << std::dec << "}";
}

// A host whose answers the test scripts and which records what the run asked.
class ScriptedHost : public vt::IUpdaterHost {
public:
    bool AcquireSingleInstance() override { return firstCopy; }
    bool ScreenVisible() override { return screenVisible; }
    bool IsNtPlatform() override { return nt; }
    std::string LoadText(UINT id) override
    {
        // The program's own string table, linked into the tests, in a buffer
        // as large as the program's: the usage is longer than 255 characters.
        char text[1024];
        const int n = LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
        return n > 0 ? std::string(text, n) : std::string();
    }
    bool GetProgramPath(char* buffer, DWORD size) override
    {
        if (programPath.size() >= size)
            return false;
        lstrcpyA(buffer, programPath.c_str());
        return true;
    }
    bool CanWriteMachineSettings() override
    {
        ++probes;
        return mayWriteMachine;
    }
    int CallUpdateLibrary(const char* libraryPath, const char* controlFile, const char* title,
                          int* restartFlag, bool* called) override
    {
        libraryCalls.push_back(libraryPath);
        *called = libraryLoads;
        if (!libraryLoads)
            return 0;
        calledControlFile = controlFile;
        calledTitle = title;
        *restartFlag = restart;
        if (libraryStopsRecord)
            vt::MarkRecordStopped();
        return result;
    }
    int ShowMessage(const char* text, const char* caption, UINT style) override
    {
        boxes.push_back({text, caption, style});
        if (answers.empty())
            return IDOK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool EnableShutdownPrivilege() override
    {
        ++privilegeRequests;
        return privilegeGranted;
    }
    bool RequestRestart() override
    {
        ++restartRequests;
        return restartAccepted;
    }

    // Scripted answers.
    bool firstCopy = true;
    bool screenVisible = true;
    bool libraryLoads = true;
    bool nt = true;
    std::string programPath;
    bool mayWriteMachine = true;
    int result = 0;
    int restart = 0;
    std::deque<int> answers;
    bool privilegeGranted = true;
    bool restartAccepted = true;
    bool libraryStopsRecord = false;  // as the library does when the record is a target

    // What the run did.
    int probes = 0;
    std::vector<std::string> libraryCalls;
    std::string calledControlFile;
    std::string calledTitle;
    std::vector<Box> boxes;
    int privilegeRequests = 0;
    int restartRequests = 0;
};

constexpr char kTitle[] = "Update Utility";
constexpr char kFailed[] = "ERROR! Update incomplete.";
constexpr char kRestartNow[] = "Update complete successfully !!\nYou MUST Restart Windows now.";
constexpr char kCannotRestart[] = "Cannot restart Windows.\nPlease restart manualy.";
constexpr char kDone[] = "Update complete successfully !!";
constexpr char kLater[] = "Please restart Windows later.";
constexpr char kNothing[] = "There is no need to update this system. ";
constexpr char kRestartToPutBack[] =
    "Update incomplete: files in use are put back at the restart.\nYou MUST Restart Windows now.";

// The program on a scripted host, its control file in a throwaway folder.
class ScriptedProgramTest : public testing::Test {
protected:
    void SetUp() override { host.programPath = dir.File("Vtrefresh.exe"); }

    void WriteControl(const std::string& text) { dir.Write("Vtrefresh.ini", text); }

    // A fresh host, for the next case of a table.
    void Reset()
    {
        host = ScriptedHost();
        host.programPath = dir.File("Vtrefresh.exe");
    }

    // Runs the program; the boxes it showed, in order.
    std::vector<Box> Run(const vt::CRunSwitches& switches = vt::CRunSwitches())
    {
        vt::CUpdaterProgram program(host);
        exitCode = program.Run(switches);
        return host.boxes;
    }

    TempDir dir;
    ScriptedHost host;
    int exitCode = -1;
};

} // namespace host
} // namespace vt_test
