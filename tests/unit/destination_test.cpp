/*
 * Checks how the destination folder of a control-file section is worked out: from a path with
 * %...% references, or from a registry value. The tests go through Resolve, which writes the
 * control text into a RunFixture and then asks for the destination, so any registry values a case
 * relies on are set before it. Tables of cases cover the ordinary forms. The last two tests probe
 * the limits on length and on how deeply sections may refer to one another, where a failure has to
 * leave the folder empty.
 */
#include <gtest/gtest.h>
#include <string>

#include "common/product_keys.h"
#include "tests/unit/run_fixture.h"

namespace {

using vt_test::RunFixture;

// The expected folder is asked of the system at run time, so the cases hold wherever Windows is
// installed.
std::string WindowsDir()
{
    char buf[MAX_PATH];
    GetWindowsDirectoryA(buf, sizeof buf);
    return buf;
}

std::string SystemDir()
{
    char buf[MAX_PATH];
    GetSystemDirectoryA(buf, sizeof buf);
    return buf;
}

struct Resolved {
    bool ok;
    std::string destination;
};

// Writes the control text first, since the lookup reads it from the fixture, and keeps just the
// two results the tables compare. The lookup starts at section 1 unless told otherwise; other
// sections matter only when a reference leads to them.
Resolved Resolve(RunFixture& f, const std::string& control, const char* section = "1")
{
    f.Control(control);
    const vt::CDestination destination = f.GetDestination(section);
    return {destination.found, destination.folder};
}

TEST(DestinationTest, PathMacrosAndSectionReferences)
{
    struct Case { std::string control; bool ok; std::string destination; };
    // A reference that yields nothing does not fail the section that uses it: %2%x still gives
    // "x", found. An empty or absent value of the section's own method does fail.
    const Case cases[] = {
        {"[1]\r\nMethod=path\r\npath=%WINSYSDIR%\\Spool\r\n", true, SystemDir() + "\\Spool"},
        {"[1]\r\nMethod=PATH\r\nPath=%WINDIR%\r\n", true, WindowsDir()},
        {"[1]\r\nMethod=path\r\npath=%APPDIR%\\Bin\r\n", true, "C:\\Product\\Bin"},
        {"[1]\r\nMethod=path\r\npath=C:\\Fixed\\\r\n", true, "C:\\Fixed\\"},
        // Macro names keep their case; anything else names an entry section.
        {"[1]\r\nMethod=path\r\npath=%windir%\r\n", true, ""},
        {"[1]\r\nMethod=path\r\npath=%%\r\n", true, ""},
        {"[1]\r\nMethod=path\r\npath=%2%\\Sub\r\n[2]\r\nMethod=path\r\npath=C:\\Two\r\n", true,
         "C:\\Two\\Sub"},
        {"[1]\r\nMethod=path\r\npath=%2%\\Sub\r\n[2]\r\nMethod=path\r\npath=C:\\Two\\\r\n", true,
         "C:\\Two\\\\Sub"},  // a section's trailing '\' is kept
        {"[1]\r\nMethod=path\r\npath=%2%x\r\n[2]\r\nMethod=registry\r\nregistry=HKEY_CURRENT_USER,"
         "Software\\VtNowhere,X\r\n", true, "x"},  // a reference that resolves to nothing
        // Other methods: found, and nothing written.
        {"[1]\r\nMethod=copy\r\ncopy=anything\r\n", true, ""},
        {"[1]\r\nMethod=copy\r\n", false, ""},
        {"[1]\r\nMethod=path\r\npath=\r\n", false, ""},
        {"[1]\r\nOS=ALL\r\n", false, ""},
    };
    for (const Case& c : cases) {
        RunFixture f;
        // The trailing '\' is deliberate: %APPDIR%\Bin must give C:\Product\Bin, so this macro
        // loses its last '\', while a section reference keeps it and gives C:\Two\\Sub.
        f.Reg(vt::kGen3CommonKey, vt::kProgramFolderValue, "C:\\Product\\");
        const Resolved r = Resolve(f, c.control);
        EXPECT_EQ(c.ok, r.ok) << c.control;
        EXPECT_EQ(c.destination, r.destination) << c.control;
    }
}

TEST(DestinationTest, RegistryDestinations)
{
    struct Case { const char* spec; bool ok; const char* destination; };
    const Case cases[] = {
        {"HKEY_LOCAL_MACHINE, Software\\Qelvar\\Vantrel4\\Shared\\Common, ProgramFolder", true,
         "C:\\Product"},
        {"\"HKEY_LOCAL_MACHINE\",\"Software\\VtDest\",\"Folder\"", true, "D:\\Dest"},
        {"HKEY_LOCAL_MACHINE, Software\\VtDest", true, "C:\\Default"},  // the default value
        {"HKEY_LOCAL_MACHINE, Software\\VtDest, Absent", false, ""},
        {"HKEY_LOCAL_MACHINE, Software\\VtAbsent, Folder", false, ""},
        {"hkey_local_machine, Software\\VtDest, Folder", false, ""},  // roots keep their case
        {"HKEY_USERS, Software\\VtDest, Folder", false, ""},
        {"HKEY_LOCAL_MACHINE, Software\\VtDest, Long", false, ""},    // does not fit 259
        {"HKEY_LOCAL_MACHINE, Software\\%2%, Folder", true, "D:\\Dest"},
        {"HKEY_LOCAL_MACHINE, Software\\VtDest, Fold%", false, ""},   // unclosed '%'
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so that no case sees the control text of the one before.
        RunFixture f;
        f.Reg(vt::kGen3CommonKey, vt::kProgramFolderValue, "C:\\Product");
        f.Reg("Software\\VtDest", "Folder", "D:\\Dest");
        // The empty name writes the key's default value, which a spec with no third part reads.
        f.Reg("Software\\VtDest", "", "C:\\Default");
        // 3 + 300 = 303 characters, over the limit, so the value is refused whole rather than cut.
        f.Reg("Software\\VtDest", "Long", "C:\\" + std::string(300, 'l'));
        // Section 2 gives the plain text VtDest, so Software\%2% becomes Software\VtDest:
        // references are expanded in the key name too.
        const Resolved r = Resolve(f, std::string("[1]\r\nMethod=Registry\r\nregistry=") + c.spec +
                                          "\r\n[2]\r\nMethod=path\r\npath=VtDest\r\n");
        EXPECT_EQ(c.ok, r.ok) << c.spec;
        EXPECT_EQ(c.destination, r.destination) << c.spec;
    }
}

TEST(DestinationTest, SizeLimits)
{
    RunFixture f;
    // 3 + 255 = 258 characters, the longest path accepted here; the added q below makes 259, which
    // fails.
    const std::string long258 = "C:\\" + std::string(255, 'p');
    EXPECT_TRUE(Resolve(f, "[1]\r\nMethod=path\r\npath=" + long258 + "\r\n").ok);
    const Resolved tooLong = Resolve(f, "[1]\r\nMethod=path\r\npath=" + long258 + "q\r\n");
    EXPECT_FALSE(tooLong.ok);
    EXPECT_EQ("", tooLong.destination);  // left as it was

    // A replacement that does not fit stops the walk, and says so.
    f.Control("[1]\r\nMethod=path\r\npath=C:\\a%2%\r\n[2]\r\nMethod=path\r\npath=" + long258 +
              "\r\n");
    // Section 2 fits by itself, but C:\a and its 258 characters make 262. The folder must come
    // back empty, not holding the C:\a that precedes the reference.
    const vt::CDestination stopped = f.GetDestination();
    EXPECT_FALSE(stopped.found);
    EXPECT_EQ("", stopped.folder);
    EXPECT_EQ("the expansion is longer than the destination can hold", stopped.trace.tooLong);
}

TEST(DestinationTest, LoopsAndDeepChainsFail)
{
    struct Case { const char* name; std::string control; };
    std::string chain;
    // Section 12 refers to a section 13 that does not exist. That alone would expand to nothing
    // and still be found, as %windir% does above, so the failure expected here comes from the
    // depth.
    for (int n = 1; n <= 12; ++n)
        chain += "[" + std::to_string(n) + "]\r\nMethod=path\r\npath=%" + std::to_string(n + 1) +
                 "%\\x\r\n";
    const Case cases[] = {
        {"itself", "[1]\r\nMethod=path\r\npath=%1%\r\n"},
        {"two sections", "[1]\r\nMethod=path\r\npath=C:\\%2%\r\n[2]\r\nMethod=path\r\npath=%1%\r\n"},
        {"through a registry key", "[1]\r\nMethod=path\r\npath=%2%\r\n[2]\r\nMethod=registry\r\n"
                                   "registry=HKEY_CURRENT_USER,Software\\%1%,X\r\n"},
        {"deep chain", chain},
        {"unclosed", "[1]\r\nMethod=path\r\npath=C:\\%WINDIR\r\n"},
    };
    for (const Case& c : cases) {
        RunFixture f;
        EXPECT_FALSE(Resolve(f, c.control).ok) << c.name;
    }
    RunFixture f;
    // The counterpart of the deep chain: five sections must still resolve. Section 5 gives C:, and
    // sections 4 to 1 each append \x on the way back, which makes the four in the expected text.
    std::string shallow;
    for (int n = 1; n <= 4; ++n)
        shallow += "[" + std::to_string(n) + "]\r\nMethod=path\r\npath=%" + std::to_string(n + 1) +
                   "%\\x\r\n";
    shallow += "[5]\r\nMethod=path\r\npath=C:\r\n";
    const Resolved r = Resolve(f, shallow);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ("C:\\x\\x\\x\\x", r.destination);
}

} // namespace
