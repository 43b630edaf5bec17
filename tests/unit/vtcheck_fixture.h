// A Vtcheck run against the test's own machine: the installed product in a
// scratch registry key, the update and the product's folder in throwaway folders.
#pragma once

#include <string>

#include "common/product_keys.h"
#include "tests/unit/run_fixture.h"
#include "tools/vtcheck/detection/detect.h"
#include "tools/vtcheck/report/report_builder.h"

namespace vt_test {

class CheckFixture : public RunFixture {
public:
    // Generation 2, version 3.10, with the library the updater loads present.
    CheckFixture()
    {
        Reg(vt::kGen2VersionKey, "", "3.10");
        dir.Write("Vtswap.dll", "library");
    }

    // Writes the control file beside the update's files and checks it on an XP
    // machine (or the one named).
    vtcheck::CCheckReport Check(const std::string& control, int winVer = 0x13, bool nt = true)
    {
        return CheckFile(dir.Write("Vtrefresh.ini", control), winVer, nt);
    }

    // checked, unless null, receives the context the report was made in.
    vtcheck::CCheckReport CheckFile(const std::string& path, int winVer = 0x13, bool nt = true,
                                    vt::CRunContext* checkedIn = nullptr)
    {
        vtcheck::CCheckReport report;
        vt::CRunContext local;
        vt::CRunContext& checked = checkedIn != nullptr ? *checkedIn : local;
        if (vtcheck::OpenControlFile(path.c_str(), Environment(), checked, report)) {
            checked.winVer = winVer;
            checked.ntPlatform = nt;
            vtcheck::BuildReport(checked, report);
        }
        return report;
    }

    // Vtcheck --detect on an XP machine.
    vtcheck::CDetection Detect(const std::string& control)
    {
        vt::CRunContext checked;
        const vtcheck::CCheckReport report =
            CheckFile(dir.Write("Vtrefresh.ini", control), 0x13, true, &checked);
        return vtcheck::Detect(checked, report);
    }

    TempDir product;  // where the files go
};

} // namespace vt_test
