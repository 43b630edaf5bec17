// Inputs on which an update could write into the wrong folder, compare against
// the wrong text, or report a success it did not have.
#include <gtest/gtest.h>

#include <string>

#include "common/about_file.h"
#include "common/library_path.h"
#include "common/product_keys.h"
#include "common/version_letter.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "program/version_char.h"
#include "tests/unit/run_fixture.h"
#include "tests/unit/vtcheck_fixture.h"

namespace {

using vt_test::RunFixture;

// 能 in code page 932: its trail byte is '\'.
const std::string kNo = "\x94\x5C";

// The registered product folder must be read whole and fit a destination, or %APPDIR% fails
// instead of standing for a shortened or empty path. "C:\" plus 255 letters, 258 characters, still
// passes; one letter more is refused.
TEST(EdgeTest, AProductFolderThatCannotBeReadIsNoDestination)
{
    struct Case {
        const char* what;
        const char* key;    // null: nothing registered
        const char* value;  // the value name
        std::string folder;
        std::string path;
        bool found;
        std::string destination;
    };
    const std::string f258 = "C:\\" + std::string(255, 'f');
    const std::string f259 = "C:\\" + std::string(256, 'f');
    const Case cases[] = {
        {"exactly fills its buffer", vt::kGen3CommonKey, vt::kProgramFolderValue, f259,
         "%APPDIR%", false, ""},  // read whole, but longer than a destination holds
        {"one shorter", vt::kGen3CommonKey, vt::kProgramFolderValue, f258, "%APPDIR%", true, f258},
        {"too long to read", vt::kGen3CommonKey, vt::kProgramFolderValue,
         "C:\\" + std::string(297, 'f'), "%APPDIR%\\Bin", false, ""},
        {"a Root Directory key without its default value", vt::kGen2RootDirectoryKey, "Other",
         "C:\\P", "%APPDIR%\\Bin", false, ""},
        {"no product folder at all", nullptr, nullptr, "", "%APPDIR%\\Bin", false, ""},
        {"through a reference", nullptr, nullptr, "", "%2%\\Bin", false, ""},
        {"not used", nullptr, nullptr, "", "C:\\Fixed", true, "C:\\Fixed"},
    };
    for (const Case& c : cases) {
        RunFixture f;
        if (c.key != nullptr)
            f.Reg(c.key, c.value, c.folder);
        // Section 2 is %APPDIR% in every case, so naming %2% meets the missing folder one step
        // away. The last case shows that a section nothing refers to does not fail section 1.
        f.Control("[1]\r\nMethod=path\r\npath=" + c.path +
                  "\r\n[2]\r\nMethod=path\r\npath=%APPDIR%\r\n");
        const vt::CDestination destination = f.GetDestination();
        EXPECT_EQ(c.found, destination.found) << c.what;
        EXPECT_EQ(c.destination, destination.folder) << c.what;
    }
}

// The installed version has its key, but the product folder is either 303 characters long or not
// registered at all. Both must leave the about file's path and the compared version empty.
TEST(EdgeTest, WithoutAProductFolderThereIsNoAboutFile)
{
    for (const std::string& folder : {std::string(300, 'f'), std::string()}) {
        RunFixture f;
        f.Reg(std::string(vt::kGen3InstallVersionsKey) + "\\4.0", "", "");
        if (!folder.empty())
            f.Reg(vt::kGen3CommonKey, vt::kProgramFolderValue, "C:\\" + folder);
        const vt::CComparedVersion compared = vt::GetComparedVersion(
            f.Machine().installed, f.Machine().appDirectory, f.context.rules);
        EXPECT_EQ("", compared.aboutPath) << folder.size();
        EXPECT_EQ("", compared.version);
        char path[260];
        // An empty folder is refused, since a name joined to it would point to the root of the
        // current drive.
        EXPECT_FALSE(vt::MakeAboutFilePath("", path, sizeof path, f.context.rules));
    }
}

// A folder's last byte can equal '\' without being a separator. Code that looks at single bytes
// would leave out the separator or drop half a character, so each join from the registered folder
// to the staging name is checked.
TEST(EdgeTest, PathsEndInCharactersNotBytes)
{
    const vt::CCharRules japanese(932);
    const std::string folder = "C:\\Vt" + kNo;  // ends in a trail byte equal to '\'

    char about[260];
    ASSERT_TRUE(vt::MakeAboutFilePath(folder.c_str(), about, sizeof about, japanese));
    EXPECT_EQ(folder + "\\VtAbout.ini", about);
    ASSERT_TRUE(vt::MakeAboutFilePath("C:\\Vt\\", about, sizeof about, japanese));
    EXPECT_EQ("C:\\Vt\\VtAbout.ini", std::string(about));

    // %APPDIR% keeps the character, and the destination its separator.
    RunFixture f;
    f.context.rules = japanese;
    f.Reg(vt::kGen3CommonKey, vt::kProgramFolderValue, folder);
    f.Control("[1]\r\nMethod=path\r\npath=%APPDIR%\\Bin\r\n[2]\r\nMethod=path\r\npath=%APPDIR%\r\n");
    EXPECT_EQ(folder + "\\Bin", f.GetDestination("1").folder);

    // The target joins the destination and the name with a separator of its own.
    vt::CDiskView disk(japanese);
    f.context.controlDir = f.dir.Path();
    const vt::CFilePlan plan = vt::PlanFile("a.dll", folder, f.context, disk);
    EXPECT_EQ(folder + "\\a.dll", plan.target);
    EXPECT_EQ(folder + "\\0_a.dll", plan.staging);
}

TEST(EdgeTest, TheVersionLetterIsACharacterOfItsOwn)
{
    const vt::CCharRules japanese(932);
    const vt::CCharRules western(1252);
    struct Case { std::string value; char in932; char in1252; };
    // In 932 the bytes 0x82 0x61 are one character, so the search goes on to 'c'; in 1252 the
    // second byte is the letter 'a' and ends it, as the first letter counts. The literal is split
    // because a hex escape would take the 'c' as another digit.
    const Case cases[] = {
        {"\x82\x61", '\0', 'a'},  // Ｂ: its trail byte is 'a'
        {"\x82\x61" "c", 'c', 'a'},
        {"1b", 'b', 'b'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.in932, vt::VersionLetter(c.value.c_str(), japanese)) << c.value;
        EXPECT_EQ(c.in1252, vt::VersionLetter(c.value.c_str(), western)) << c.value;
    }

    // A build version ending in Ｂ does not end in the letter 'a'.
    vt_test::TempRegKey root("Software\\VtUnitTests\\Machine");
    root.SetText(vt::kGen2BuildVersionKey, "", "4010\x82\x61");
    // StampVersionChar works below the root it is given, so passing the scratch key keeps the test
    // off the machine's real product keys.
    HKEY hRoot = nullptr;
    RegOpenKeyExA(HKEY_CURRENT_USER, root.Subkey().c_str(), 0, KEY_ALL_ACCESS, &hRoot);
    EXPECT_EQ(vt::LetterStamp::Stamped, vt::StampVersionChar('a', hRoot, japanese));
    EXPECT_EQ(vt::LetterStamp::AlreadyLast,
              vt::StampVersionChar('a', hRoot, japanese));  // now it does
    vt::CRegKey key = vt::OpenRegKey(hRoot, vt::kGen2BuildVersionKey, KEY_READ);
    char version[32];
    ASSERT_EQ(vt::RegRead::Ok, vt::ReadRegText(key.Get(), "", version, sizeof version));
    EXPECT_EQ("4010\x82\x61" "a", std::string(version));
    RegCloseKey(hRoot);
}

// A list cut by its buffer could match what its author never wrote: installed
// 3.15 against "...,3.10" cut to "...,3.1". The section fails instead.
TEST(EdgeTest, AValueCutByItsBufferNeverWidensAMatch)
{
    const std::string fills = std::string(253, 'x') + ",3.10";  // 258 characters: fits
    const std::string cut = std::string(254, 'x') + ",3.10";    // 259: cut to ...,3.1
    struct Case { const char* what; std::string lines; int result; };
    // Result 0 means the list was read whole and 3.10 did not match 3.15; 2 means the section
    // failed. The later cases use AvailableVer=3, which 3.15 satisfies, so that the overlong value
    // alone decides.
    const Case cases[] = {
        {"AvailableVer that fits", "AvailableVer=" + fills + "\r\n", 0},
        {"AvailableVer cut", "AvailableVer=" + cut + "\r\n", 2},
        {"OS cut", "AvailableVer=3\r\nOS=" + std::string(256, 'x') + ",XP\r\n", 2},
        {"Port cut", "AvailableVer=3\r\nPort=" + std::string(259, 'p') + "\r\n", 2},
        {"File cut", "AvailableVer=3\r\nFile=a.dll," + std::string(4090, 'f') + "\r\n", 2},
        {"path cut", "AvailableVer=3\r\npath=C:\\" + std::string(4095, 'p') + "\r\n", 2},
    };
    for (const Case& c : cases) {
        RunFixture f;
        vt_test::TempDir installed;
        f.Reg(vt::kGen2VersionKey, "", "3.15");
        f.dir.Write("a.dll", "new");
        installed.Write("a.dll", "old");
        std::string lines = c.lines;
        // A case that brings its own path or File keeps it; the others get a working one, so that
        // nothing else can fail the section.
        if (lines.find("path=") == std::string::npos)
            lines += "path=" + installed.Path() + "\r\n";
        if (lines.find("File=") == std::string::npos)
            lines += "File=a.dll\r\n";
        const std::string ini = f.dir.Write("u.ini", "[Control]\r\nReboot=0\r\n[1]\r\nMethod=path\r\n" +
                                                         lines);
        vt::CUpdateLibrary library(f.Environment());
        int restart = -1;
        EXPECT_EQ(c.result, library.SetUpdateFiles(ini.c_str(), "t", &restart)) << c.what;
        // The File case starts with a usable a.dll, and even that must not be copied from a list
        // that was cut.
        EXPECT_EQ("old", vt_test::ReadFile(installed.File("a.dll"))) << c.what;
    }
}

TEST(EdgeTest, RepeatedReferencesAreResolvedOnce)
{
    // Seven sections that each name the next eight times: 8^7 expansions if each
    // reference were resolved anew.
    std::string control;
    // Section 7 comes to eight x's and section 6 to 64, so the work grows eightfold with each
    // level unless a section's text is kept after its first use.
    for (int n = 1; n <= 7; ++n) {
        std::string path;
        for (int i = 0; i < 8; ++i)
            path += "%" + std::to_string(n + 1) + "%";
        control += "[" + std::to_string(n) + "]\r\nMethod=path\r\npath=" + path + "\r\n";
    }
    control += "[8]\r\nMethod=path\r\npath=x\r\n";
    RunFixture f;
    f.Control(control);
    const vt::CDestination destination = f.GetDestination();
    EXPECT_FALSE(destination.found);  // 8^6 characters: far more than a destination holds
    // Only section 8 contains "path=x", as the other paths start with '%'. Emptying it makes every
    // path empty, so no length limit can end the work early and only resolving each section once
    // keeps it short. An empty path still counts as found.
    control.replace(control.find("path=x"), 6, "path=");
    f.Control(control);
    EXPECT_TRUE(f.GetDestination().found);
}

// The plan keeps 600 entries, each with its own staging name from 0_a.dll to 599_a.dll. Searching
// for a free number from 0 again for every entry would pass over 0 + 1 + ... + 599 = 179,700 taken
// names.
TEST(EdgeTest, OneFileNamedHundredsOfTimesIsPlannedOnce)
{
    RunFixture f;
    vt_test::TempDir installed;
    f.context.reboot = 1;  // every copy waits for the restart: each takes a new name
    f.Reg(vt::kGen2VersionKey, "", "3.10");
    f.dir.Write("a.dll", "new");
    std::string items = "a.dll";
    for (int i = 1; i < 600; ++i)
        items += ",a.dll";
    f.Control("[1]\r\nMethod=path\r\npath=" + installed.Path() + "\r\nAvailableVer=3\r\nFile=" +
              items + "\r\n");
    const vt::CSectionPlan plan = f.PlanSection();
    ASSERT_EQ(600u, plan.files.size());
    EXPECT_EQ(installed.File("599_a.dll"), plan.files[599].staging);
}

// A folder named like the new file must survive under all four pairs of platform and restart
// setting, as the way a file is replaced may depend on both.
TEST(EdgeTest, ATargetThatIsAFolderIsNeverReplaced)
{
    for (bool nt : {true, false}) {
        for (int reboot : {0, 1}) {
            RunFixture f;
            vt_test::TempDir installed;
            f.context.ntPlatform = nt;
            f.context.reboot = reboot;
            f.dir.Write("a.dll", "new");
            installed.Write("a.dll\\inside.txt", "kept");
            f.Control("[1]\r\nFile=a.dll\r\n");
            EXPECT_FALSE(f.ReplaceFiles(installed.Path())) << nt << reboot;
            EXPECT_EQ("kept", vt_test::ReadFile(installed.File("a.dll\\inside.txt")));
            // This is the name a staged copy would have; a refusal must leave none behind.
            EXPECT_FALSE(vt::PathExists(installed.File("0_a.dll").c_str())) << nt << reboot;
        }
    }
}

TEST(EdgeTest, VtcheckJudgesTheLibraryAndFoldersAsTheRunDoes)
{
    const vt::CCharRules rules;
    // The rules are those of LoadLibrary: a name without an extension gets .dll, a final dot means
    // no extension and is dropped, and a dot in a folder's name does not count.
    EXPECT_EQ("C:\\U\\Vtswap.dll", vt::LibraryFileLoaded("C:\\U\\Vtswap", rules));
    EXPECT_EQ("C:\\U\\Vtswap", vt::LibraryFileLoaded("C:\\U\\Vtswap.", rules));
    EXPECT_EQ("C:\\U.x\\Vtswap.dll", vt::LibraryFileLoaded("C:\\U.x\\Vtswap", rules));
    EXPECT_EQ("C:\\U\\a.lib", vt::LibraryFileLoaded("C:\\U\\a.lib", rules));

    vt_test::CheckFixture f;  // Vtswap.dll is in the update folder
    EXPECT_TRUE(f.Check("[Control]\nDllName=Vtswap\n").control.libraryFound);
    // The final dot asks for a file named just Vtswap, which Vtswap.dll does not satisfy.
    EXPECT_FALSE(f.Check("[Control]\nDllName=Vtswap.\n").control.libraryFound);

    // The parent of C:\NoSuch/Sub is C:\NoSuch: the folder cannot be made.
    RunFixture g;
    vt::CDiskView disk(g.context.rules);
    g.context.controlDir = g.dir.Path();
    const std::string folder = g.dir.Path() + "\\NoSuch/Sub";
    EXPECT_EQ(vt::FolderState::CannotBeMade, vt::PlanFile("a.dll", folder, g.context, disk).folderState);
    // Here the parent exists and only Sub is missing, so making one folder is enough.
    EXPECT_EQ(vt::FolderState::WillBeMade,
              vt::PlanFile("a.dll", g.dir.Path() + "/Sub", g.context, disk).folderState);
}

} // namespace
