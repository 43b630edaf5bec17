#include <gtest/gtest.h>

#include <string>

#include "common/product_keys.h"
#include "common/version_letter.h"
#include "platform/registry.h"
#include "program/version_char.h"
#include "tests/unit/gate_fixture.h"
#include "tools/vtcheck/control.h"

namespace {

// Vtcheck tells which letter VersionAddChar gives; the program's own writer is
// the judge, run against a scratch build version.
TEST(VtcheckControlTest, TheLetterToldIsTheLetterTheProgramAppends)
{
    for (const char* value : {"b", "1b", "  c", "Zz", "12", "-", "\xe9", "\xe9x", ""}) {
        vt_test::GateFixture f;
        f.Reg(vt::kGen2BuildVersionKey, "", "3.10");
        f.Control(std::string("[Control]\nVersionAddChar=") + value + "\n");
        ASSERT_EQ(1, vt::AddVersionChar(f.lib.m_strControlFile.c_str(), f.lib.m_hMachineRoot));
        char version[64] = {};
        vt::CRegKey key = vt::OpenRegKey(f.lib.m_hMachineRoot, vt::kGen2BuildVersionKey, KEY_READ);
        ASSERT_TRUE(vt::ReadRegText(key.Get(), "", version, sizeof version));
        const std::string appended = std::string(version).substr(4);
        const char letter = vt::VersionLetter(value);
        EXPECT_EQ(letter == '\0' ? std::string() : std::string(1, letter), appended) << value;
    }
}

TEST(VtcheckControlTest, TheLibraryIsLookedForWhereTheProgramLoadsIt)
{
    // DIR stands for the folder of the control file (and of the program).
    struct Case { const char* line; const char* written; const char* path; bool found; };
    const Case cases[] = {
        {"", "Vtswap.dll", "DIR\\Vtswap.dll", true},  // the default name
        {"DllName=Mine.dll\n", "Mine.dll", "DIR\\Mine.dll", true},
        {"DllName=Mine.dll\n", "Vtswap.dll", "DIR\\Mine.dll", false},
        {"DllName=C:\\elsewhere\\Mine.dll\n", "Mine.dll", "C:\\elsewhere\\Mine.dll", false},
        {"DllName=\n", "Vtswap.dll", "", false},  // nothing is loaded
    };
    for (const Case& c : cases) {
        vt_test::GateFixture f;
        f.dir.Write(c.written, "library");
        f.Control(std::string("[Control]\n") + c.line);
        const vtcheck::CControlReport control =
            vtcheck::ReadControlSettings(f.lib.m_strControlFile.c_str(), 1);
        std::string expected = c.path;
        if (expected.compare(0, 3, "DIR") == 0)
            expected.replace(0, 3, f.dir.Path());
        EXPECT_EQ(expected, control.libraryPath) << c.line;
        EXPECT_EQ(c.found, control.libraryFound) << c.line;
    }
}

} // namespace
