// This test program run again as a child that runs one test alone: a run that
// must be killed as a kill stops it runs there, so that no destructor, flush or
// pause of the parent's follows the stop.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vt_test {

struct CChildVariable {
    const char* name;
    std::string value;
};

// Runs test (a DISABLED_ one, "Suite.DISABLED_Name") in a child of this
// program, its output sent nowhere, with variables set for it alone. The
// child's exit code; -1, with the test failed, when it could not be started
// or had not ended after waitMs.
long RunTestChild(const char* test, const std::vector<CChildVariable>& variables, DWORD waitMs);

} // namespace vt_test
