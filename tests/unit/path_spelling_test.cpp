// One spelling of a path: a folder named with a '\' at its end, '..', '.', '/'
// or a doubled '\' must give the names the system itself stores, or a later
// run compares texts that differ and takes a pending copy for a leftover.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/product_keys.h"
#include "engine/decide/section_plan.h"
#include "platform/file_set.h"
#include "platform/files.h"
#include "platform/path_parts.h"
#include "tests/unit/fixtures.h"
#include "tests/unit/run_fixture.h"

namespace {

TEST(PathSpellingTest, SeparatorsMadeOneCharacterByCharacter)
{
    const vt::CCharRules ascii(1252);
    const vt::CCharRules japanese(932);
    struct Case {
        const vt::CCharRules& rules;
        const char* path;
        const char* spelled;
    } const cases[] = {
        {ascii, "C:\\A\\\\B", "C:\\A\\B"},
        {ascii, "C:/A//B/", "C:\\A\\B\\"},
        {ascii, "\\\\server\\\\share", "\\\\server\\share"},
        {ascii, "////server/share", "\\\\server\\share"},
        {ascii, "", ""},
        // 0x94 0x5C is one character whose trail byte is '\': it is not a separator.
        {japanese, "C:\\\x94\x5c\\\\x", "C:\\\x94\x5c\\x"},
        {japanese, "C:\\\x94\x5c", "C:\\\x94\x5c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.spelled, vt::WithOneSeparator(c.path, c.rules)) << c.path;
}

TEST(PathSpellingTest, AFolderHasOneNormalForm)
{
    const vt::CCharRules rules;
    const char* const spellings[] = {
        "C:\\Acme\\Bin", "C:\\Acme\\Bin\\", "C:\\Acme\\Bin\\.", "C:\\Acme\\Bin\\Sub\\..",
        "C:/Acme/Bin",   "C:\\Acme\\\\Bin", "C:\\Acme\\.\\Bin\\\\",
    };
    for (const char* spelling : spellings)
        EXPECT_EQ("C:\\Acme\\Bin", vt::NormalFolder(spelling, rules)) << spelling;
    // A drive's root keeps its own separator: without it, it is another folder.
    EXPECT_EQ("C:\\", vt::NormalFolder("C:\\", rules));
    EXPECT_EQ("C:\\", vt::NormalFolder("C:\\\\", rules));
    EXPECT_EQ("\\\\server\\share", vt::NormalFolder("\\\\server\\share\\", rules));
    // Too long for a full form: the whole of it is kept, so a length check sees it.
    const std::string longFolder = "C:\\" + std::string(5000, 'a') + "\\\\b";
    EXPECT_EQ("C:\\" + std::string(5000, 'a') + "\\b", vt::NormalFolder(longFolder, rules));
}

TEST(PathSpellingTest, OneFileByItsFullOrShortForm)
{
    const vt::CCharRules rules;
    vt_test::TempDir dir;
    const std::string longName = dir.Write("Long Folder Name\\Library.dll", "x");
    const std::string brief = vt::ShortPath(longName);
    ASSERT_FALSE(brief.empty());
    ASSERT_NE(longName, brief);
    const std::string folder = dir.Path();
    struct Case {
        std::string a;
        std::string b;
        bool same;
    } const cases[] = {
        {longName, brief, true},
        {longName, folder + "\\LONG FOLDER NAME\\library.DLL", true},
        {longName, folder + "\\Long Folder Name\\.\\Library.dll", true},
        {longName, folder + "/Long Folder Name/Library.dll", true},
        {longName, folder + "\\Long Folder Name\\Other.dll", false},
        {folder + "\\absent\\a.dll", folder + "\\ABSENT\\A.DLL", true},
        {folder + "\\absent\\a.dll", folder + "\\absent\\b.dll", false},
        {longName, "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.same, vt::SameFile(c.a, c.b, rules)) << c.a << " | " << c.b;

    // Many paths against one another: the set finds a file by any spelling, and
    // tells it in the set's own.
    const std::string other = folder + "\\other.dll";
    const std::string absent = folder + "\\absent\\a.dll";
    const vt::CFileSet listed({other, brief, absent}, rules);
    const struct {
        std::string path;
        std::string found;  // empty: none
    } lookups[] = {
        {longName, brief},
        {brief, brief},
        {folder + "\\LONG FOLDER NAME\\.\\Library.dll", brief},
        {folder + "\\OTHER.DLL", other},  // no such file: spellings of one name
        {folder + "/absent//A.DLL", absent},
        {folder + "\\x.dll", ""},
        {"", ""},
    };
    for (const auto& lookup : lookups) {
        const std::string* found = listed.Find(lookup.path);
        EXPECT_EQ(lookup.found, found != nullptr ? *found : std::string()) << lookup.path;
    }
}

// A file written into a folder by any spelling of it, or below it, is in it;
// a folder beside it whose name begins the same is not.
TEST(PathSpellingTest, InAFolderByAnySpellingOfIt)
{
    const vt::CCharRules rules;
    vt_test::TempDir dir;
    dir.Write("Long Folder Name\\Sub\\a.dll", "x");
    dir.Write("Long Folder Name2\\a.dll", "x");
    const std::string folder = dir.Path() + "\\Long Folder Name";
    const std::string brief = vt::ShortPath(folder);
    ASSERT_FALSE(brief.empty());
    struct Case {
        std::string path;
        std::string folder;
        bool in;
    } const cases[] = {
        {folder + "\\page.html", folder, true},
        {folder + "\\Sub\\page.html", folder, true},
        {folder, folder, true},
        {brief + "\\page.html", folder, true},
        {folder + "\\page.html", brief, true},
        {dir.Path() + "\\LONG FOLDER NAME\\.\\Sub\\..\\page.html", folder, true},
        {dir.Path() + "\\Long Folder Name2\\page.html", folder, false},
        {dir.Path() + "\\page.html", folder, false},
        {"C:\\page.html", folder, false},
        {folder + "\\page.html", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.in, vt::IsInFolder(c.path, c.folder, rules)) << c.path << " in " << c.folder;
}

// Every spelling of one destination plans the same target and staging copy.
TEST(PathSpellingTest, APlanNamesEachFileInOneSpelling)
{
    vt_test::RunFixture f;
    vt_test::TempDir installed;
    installed.Write("a.dll", "old");
    f.dir.Write("a.dll", "new");
    f.Reg(vt::kGen2VersionKey, "", "3.10");
    const std::string dest = installed.Path();
    const std::string spellings[] = {dest, dest + "\\", dest + "\\Bin\\..", dest + "\\.",
                                     dest + "\\\\", dest + "\\Bin\\..\\\\."};
    for (const std::string& spelling : spellings) {
        f.Control("[1]\r\nMethod=path\r\npath=" + spelling + "\r\nAvailableVer=3\r\nFile=a.dll\r\n");
        const vt::CSectionPlan plan = f.PlanSection();
        ASSERT_TRUE(plan.applies) << spelling;
        EXPECT_EQ(spelling, plan.destination);  // shown as named
        EXPECT_EQ(dest, plan.landingFolder) << spelling;
        ASSERT_EQ(1u, plan.files.size());
        EXPECT_EQ(dest + "\\a.dll", plan.files[0].target) << spelling;
        EXPECT_EQ(dest + "\\0_a.dll", plan.files[0].staging) << spelling;
        EXPECT_TRUE(plan.files[0].targetFound) << spelling;
    }
}

} // namespace
