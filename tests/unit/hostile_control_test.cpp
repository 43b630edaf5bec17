// Control files no author would write: they must be read to the end without a
// crash, a hang or a write anywhere.
#include <gtest/gtest.h>

#include <string>

#include "common/product_keys.h"
#include "tests/unit/hostile_control.h"
#include "tests/unit/run_fixture.h"

namespace {

TEST(HostileControlTest, ManySectionsLongListsAndJunkApplyNothing)
{
    vt_test::RunFixture f;
    f.Reg(vt::kGen2VersionKey, "", "3.10");
    // The generator repeats every 20 sections: a few rounds meet every kind of
    // junk, and the large counts are scripts/bench's to time.
    const std::string ini = f.dir.Write("u.ini", vt_test::HostileControlFile(200));
    int restart = -1;
    vt::CUpdateLibrary library(f.Environment());
    EXPECT_EQ(2, library.SetUpdateFiles(ini.c_str(), "t", &restart));  // the looping sections fail
    EXPECT_EQ(0, restart);
}

} // namespace
