/*
 * Holds what Vtcheck reports about the [Control] section against what the program does with it.
 * The first test passes the reported letter to the program's StampVersionChar and reads the build
 * version back; the second compares the reported library path, and whether a file is there, with
 * files placed beside the control file.
 */
#include <gtest/gtest.h>
#include <string>

#include "common/product_keys.h"
#include "platform/registry.h"
#include "program/version_char.h"
#include "tests/unit/vtcheck_fixture.h"

namespace {

// Vtcheck tells which letter VersionAddChar gives; the program's own writer,
// run against a scratch build version, appends exactly that letter.
TEST(VtcheckControlTest, TheLetterToldIsTheLetterTheProgramAppends)
{
    // The first ASCII letter anywhere in the value counts: "1b" gives b, "Zz" gives Z, and the
    // byte e9 is passed over, so "\xe9x" gives x.
    struct Case { const char* value; const char* appended; };
    const Case cases[] = {
        {"b", "b"}, {"1b", "b"}, {"  c", "c"}, {"Zz", "Z"}, {"12", ""},
        {"-", ""},  {"\xe9", ""}, {"\xe9x", "x"}, {"", ""},
    };
    for (const Case& c : cases) {
        vt_test::CheckFixture f;
        // The stamp appends to this value, so it must exist beforehand, and a fresh fixture for
        // each row keeps letters from piling up on 3.10.
        f.Reg(vt::kGen2BuildVersionKey, "", "3.10");
        const vtcheck::CCheckReport report =
            f.Check(std::string("[Control]\nVersionAddChar=") + c.value + "\n");
        const char told = report.control.settings.letter;
        EXPECT_EQ(c.appended, told == '\0' ? std::string() : std::string(1, told)) << c.value;

        const vt::LetterStamp stamp = vt::StampVersionChar(told, f.Root());
        ASSERT_EQ(told == '\0' ? vt::LetterStamp::NoLetter : vt::LetterStamp::Stamped, stamp);
        char version[64] = {};
        vt::CRegKey key = vt::OpenRegKey(f.Root(), vt::kGen2BuildVersionKey, KEY_READ);
        ASSERT_EQ(vt::RegRead::Ok, vt::ReadRegText(key.Get(), "", version, sizeof version));
        EXPECT_EQ(std::string("3.10") + c.appended, version) << c.value;
    }
}

TEST(VtcheckControlTest, TheLibraryIsLookedForWhereTheProgramLoadsIt)
{
    // DIR stands for the folder of the control file (and of the program).
    struct Case { const char* line; const char* written; const char* path; bool found; };
    // A bare name is taken from the control file's folder, a full path as it stands: the Mine.dll
    // written beside the control file does not count for C:\elsewhere. An empty DllName differs
    // from a missing line, which gives the default name.
    const Case cases[] = {
        {"", "Vtswap.dll", "DIR\\Vtswap.dll", true},  // the default name
        {"DllName=Mine.dll\n", "Mine.dll", "DIR\\Mine.dll", true},
        {"DllName=Mine.dll\n", "Vtswap.dll", "DIR\\Mine.dll", false},
        {"DllName=C:\\elsewhere\\Mine.dll\n", "Mine.dll", "C:\\elsewhere\\Mine.dll", false},
        {"DllName=\n", "Vtswap.dll", "", false},  // nothing is loaded
    };
    for (const Case& c : cases) {
        vt_test::RunFixture f;
        f.dir.Write(c.written, "library");
        f.Control(std::string("[Control]\n") + c.line);
        vtcheck::CCheckReport report;
        vt::CRunContext context;
        // OpenControlFile has to succeed first, as it fills the context that BuildReport works
        // from.
        ASSERT_TRUE(vtcheck::OpenControlFile(f.context.controlFile.c_str(), f.Environment(),
                                             context, report));
        vtcheck::BuildReport(context, report);
        const vtcheck::CControlReport& control = report.control;
        std::string expected = c.path;
        if (expected.compare(0, 3, "DIR") == 0)
            expected.replace(0, 3, f.dir.Path());
        EXPECT_EQ(expected, control.settings.libraryPath) << c.line;
        EXPECT_EQ(c.found, control.libraryFound) << c.line;
    }
}

} // namespace
