// The machine tests share one prefix's restart work (the delayed moves under
// the real HKEY_LOCAL_MACHINE). A test that leaves moves behind would hand
// them to the next one, whose temporary folders may well carry the same names
// (process ids come round again): a stray move of "0_a.dll" onto "a.dll" in
// another test's folder is a fault that is not there. So each test starts and
// ends with no delayed moves at all.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "tests/unit/restart.h"

namespace vt_test {
namespace {

void ForgetDelayedMoves()
{
    if (vt::CRegKey session = vt::OpenRegKey(HKEY_LOCAL_MACHINE, kSessionManager, KEY_ALL_ACCESS)) {
        RegDeleteValueA(session.Get(), "PendingFileRenameOperations");
        RegDeleteValueA(session.Get(), "PendingFileRenameOperations2");
    }
}

class CleanRestartWork : public testing::EmptyTestEventListener {
    // The crash test's child runs inside its parent's test: the parent's
    // state is what it is to find.
    static bool IsChild(const testing::TestInfo& test)
    {
        return std::strcmp(test.test_suite_name(), "CrashChild") == 0;
    }

    void OnTestStart(const testing::TestInfo& test) override
    {
        if (!IsChild(test))
            ForgetDelayedMoves();
    }
    void OnTestEnd(const testing::TestInfo& test) override
    {
        if (!IsChild(test))
            ForgetDelayedMoves();
    }
};

const bool g_registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new CleanRestartWork);
    return true;
}();

} // namespace
} // namespace vt_test
