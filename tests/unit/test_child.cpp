#include "tests/unit/test_child.h"

#include <gtest/gtest.h>

#include "platform/handles.h"

namespace vt_test {

long RunTestChild(const char* test, const std::vector<CChildVariable>& variables, DWORD waitMs)
{
    char program[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
    EXPECT_TRUE(n > 0 && n < sizeof program);
    for (const CChildVariable& variable : variables)
        SetEnvironmentVariableA(variable.name, variable.value.c_str());
    std::string commandLine = "\"" + std::string(program) + "\" --gtest_filter=" + test +
                              " --gtest_also_run_disabled_tests";
    // The child's own report would read as this test's: it goes nowhere.
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    const vt::CKernelHandle nowhere(CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherited,
                                                OPEN_EXISTING, 0, nullptr));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = nowhere.Get();
    startup.hStdError = nowhere.Get();
    PROCESS_INFORMATION process = {};
    // On a loaded machine Wine now and then fails to start a process with
    // ERROR_INTERNAL_ERROR, which says nothing of the run the child is to be
    // killed in: it is tried again.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0)
            Sleep(500);
        started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                 nullptr, &startup, &process);
        if (!started && GetLastError() != ERROR_INTERNAL_ERROR)
            break;
    }
    const DWORD startError = GetLastError();
    for (const CChildVariable& variable : variables)
        SetEnvironmentVariableA(variable.name, nullptr);
    EXPECT_TRUE(started) << "error " << startError;
    if (!started)
        return -1;
    const vt::CKernelHandle processHandle(process.hProcess);
    const vt::CKernelHandle threadHandle(process.hThread);
    if (WaitForSingleObject(process.hProcess, waitMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        ADD_FAILURE() << "the run never ended";
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return static_cast<long>(code);
}

} // namespace vt_test
