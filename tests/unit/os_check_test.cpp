#include <gtest/gtest.h>
#include <string>

#include "engine/decide/os_match.h"
#include "tests/unit/run_fixture.h"

namespace {

TEST(OsCheckTest, TheListAgainstEachVersionCode)
{
    const int codes[] = {0, 1, 2, 3, 0x10, 0x11, 0x12, 0x13};
    struct Case { const char* line; const char* passes; };  // one mark per code above
    const Case cases[] = {
        {"", "YYYYYYYY"},                  // no OS key: ALL
        {"OS=\r\n", "--------"},           // present but empty
        {"OS=ALL\r\n", "YYYYYYYY"},
        {"OS=all\r\n", "YYYYYYYY"},
        {"OS=nt, 2k, xp\r\n", "-----YYY"},
        {"OS=95,98,ME\r\n", "-YYY----"},
        {"OS=\"XP\"\r\n", "-------Y"},
        {"OS=2000, NT4, Windows XP\r\n", "--------"},  // names the table does not know
        {"OS=XPX, X, 9\r\n", "--------"},
        {"OS=,XP\r\n", "-------Y"},
    };
    for (const Case& c : cases) {
        vt_test::RunFixture f;
        f.Control(std::string("[1]\r\nMethod=path\r\n") + c.line);
        for (size_t i = 0; i < sizeof codes / sizeof codes[0]; ++i) {
            f.context.winVer = codes[i];
            EXPECT_EQ(c.passes[i] == 'Y', f.CheckOs("1").passes) << c.line << " code " << codes[i];
        }
    }
}

TEST(OsCheckTest, AnOverlongItemMatchesNothing)
{
    vt_test::RunFixture f;
    f.Control("[1]\r\nOS=XP" + std::string(30, ' ') + "x\r\n[2]\r\nOS=ALL" + std::string(40, 'L') +
              ", XP\r\n");
    f.context.winVer = 0x13;
    EXPECT_FALSE(f.CheckOs("1").passes);
    EXPECT_TRUE(f.CheckOs("2").passes);
}

TEST(OsCheckTest, AnItemNamesASystemOnlyByANameOfTheList)
{
    struct Case { const char* item; bool names; };
    const Case cases[] = {
        {"ALL", true}, {"all", true}, {"95", true}, {"98", true}, {"me", true},
        {"NT", true},  {"2k", true},  {"Xp", true},
        // Look-alikes a section's author may write, which match no machine.
        {"", false}, {"NT4", false}, {"2000", false}, {"Vista", false}, {"7", false},
        {"XP ", false}, {"9", false},
    };
    const vt::CCharRules rules(1252);
    for (const Case& c : cases)
        EXPECT_EQ(c.names, vt::OsItemNamesSystem(c.item, rules)) << '"' << c.item << '"';
}

} // namespace
