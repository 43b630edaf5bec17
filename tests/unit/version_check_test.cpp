#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/product_keys.h"
#include "engine/decide/version_match.h"
#include "tests/unit/run_fixture.h"

namespace {

using vt_test::RunFixture;

TEST(VersionMatchTest, Items)
{
    struct Case { const char* item; const char* installed; bool dots; bool match; };
    const Case cases[] = {
        {"3.1", "3.10", false, true},      // the item matches the beginning
        {"3.1*", "3.10", false, true},
        {"3*10", "3.10", false, true},
        {"3.2", "3.10", false, false},
        {"3.10.1", "3.10", false, false},
        {"ALL", "3.10", false, false},     // no special word
        {"ALL", "ALLx", false, true},
        {"4*", "4", false, true},          // '*' matches the end
        {"4**", "4", false, true},
        {"v", "V", false, false},          // case matters
        {"", "", false, false},            // an empty item matches nothing
        {"*", "", true, true},
        {"...", "", true, true},
        {"4", "", true, false},
        {"4.0.1.0", "4010", true, true},   // generation 3: dots ignored
        {"4.0.1", "4010", true, true},
        {"4.0.*.0", "4010", true, true},
        {"4.1", "4010", true, false},
        {"4.0.1.0.", "4010", true, true},  // ends in dots: the text ends there
        {"4.0.1.", "4010", true, false},
        {"4.0.1.0", "4010", false, false}, // generations 1 and 2 keep the dots
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.match, vt::MatchVersionItem(c.item, c.installed, c.dots))
            << c.item << " against " << c.installed;
}

// What the matrix shows columns of, beside the version an item names: each
// one the rule accepts, and only those.
TEST(VersionMatchTest, VersionsAtTheEdgesOfAnItem)
{
    struct Case { const char* item; bool dots; std::vector<std::string> edges; };
    const Case cases[] = {
        {"4.0.1.*", true, {"4019", "401", "40110"}},  // 40110a is read as 40110
        {"4.0.1.*", false, {"4.0.1.9", "4.0.1.", "4.0.1.10"}},
        {"4*", false, {"49", "4", "410"}},
        {"*", true, {"9", "", "10"}},                 // the empty version too
        {"4010", true, {"40100"}},                    // 4.0.10.0
        {"3.1", false, {"3.10"}},
        {"4.0.1.0.", true, {}},                       // dots at the end: the text ends there
        {"ALL", false, {}},                           // no number to make longer
        {"", false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.edges, vt::VersionsAtEdges(c.item, c.dots)) << c.item;
        for (const std::string& edge : c.edges)
            EXPECT_TRUE(vt::MatchVersionItem(c.item, edge.c_str(), c.dots)) << c.item << " " << edge;
    }
}

std::string Entry(const std::string& availableVer)
{
    return "[1]\r\nMethod=path\r\nAvailableVer=" + availableVer + "\r\n";
}

TEST(VersionCheckTest, Generation1And2ReadTheVersionValue)
{
    // One matching item is enough for the list: in "3.2, 3*10" the first fails and the second
    // passes, and the space after the comma does no harm. "310" fails since generation 2 compares
    // the dot too.
    struct Case { const char* key; int generation; const char* list; bool passes; };
    const Case cases[] = {
        {vt::kGen1VersionKey, 1, "3.1", true},
        {vt::kGen1VersionKey, 1, "3.2, 3.10.1", false},
        {vt::kGen1VersionKey, 1, "3.2, 3*10", true},
        {vt::kGen2VersionKey, 2, "3.10", true},
        {vt::kGen2VersionKey, 2, "310", false},
    };
    for (const Case& c : cases) {
        // Each row needs a fresh registry: a generation 1 key left from an earlier row would
        // answer for the generation 2 rows.
        RunFixture f;
        f.Reg(c.key, "", "3.10");
        f.Control(Entry(c.list));
        const vt::CCheckVerdict verdict = f.CheckAvailableVersion();
        EXPECT_EQ(c.passes, verdict.passes) << c.list;
        EXPECT_EQ(c.generation, verdict.generation);
    }
}

TEST(VersionCheckTest, Generation1IsTriedFirst)
{
    // The list matches the generation 2 value alone. The verdict still fails with generation 1,
    // because the first key that opens decides and a failed match does not move on to the next.
    RunFixture f;
    f.Reg(vt::kGen1VersionKey, "", "1.0");
    f.Reg(vt::kGen2VersionKey, "", "2.0");
    f.Reg(std::string(vt::kGen3InstallVersionsKey) + "\\4.0", "", "");
    f.Control(Entry("2.0"));
    const vt::CCheckVerdict verdict = f.CheckAvailableVersion();
    EXPECT_FALSE(verdict.passes);
    EXPECT_EQ(1, verdict.generation);
}

class Generation3Test : public testing::Test {
protected:
    void Install(const char* release, int versions = 1)
    {
        // One subkey for each installed version, 4.0.0, 4.0.1 and so on. Their number matters to
        // the check, while the version compared is the Release.
        for (int i = 0; i < versions; ++i)
            f.Reg(std::string(vt::kGen3InstallVersionsKey) + "\\4.0." + std::to_string(i), "", "");
        f.Reg(vt::kGen3CommonKey, vt::kProgramFolderValue, f.dir.Path());
        if (release != nullptr)
            WriteRelease(release);
    }

    // Through the profile functions, so that a copy they cached from an earlier
    // case is replaced too.
    void WriteRelease(const char* release)
    {
        WritePrivateProfileStringA("Version", "Release", release, f.dir.File("VtAbout.ini").c_str());
    }

    // Rewrites the control file and leaves the generation in the member, so a test must read
    // generation after the call it belongs to.
    bool Passes(const std::string& list)
    {
        f.Control(Entry(list));
        const vt::CCheckVerdict verdict = f.CheckAvailableVersion();
        generation = verdict.generation;
        return verdict.passes;
    }

    RunFixture f;
    int generation = 0;  // what the last check found
};

TEST_F(Generation3Test, TheAboutFilesReleaseWithoutLetters)
{
    for (const char* release : {"4010", "4010a", "4010ab"}) {
        Install(release);
        EXPECT_TRUE(Passes("4.0.1.0")) << release;
        EXPECT_TRUE(Passes("4.0.1")) << release;
        EXPECT_TRUE(Passes("4.0.*.0")) << release;
        EXPECT_FALSE(Passes("4.1")) << release;
        EXPECT_EQ(3, generation);
    }
}

TEST_F(Generation3Test, TwoInstalledVersionsFailEverything)
{
    // "*" passes even against an empty version, so its failure here shows that two subkeys give no
    // version at all, not an empty one.
    Install("4010", 2);
    EXPECT_FALSE(Passes("*"));
    EXPECT_FALSE(Passes("4"));
}

TEST_F(Generation3Test, NoReleaseGivesTheEmptyVersion)
{
    Install(nullptr);  // no About file
    EXPECT_TRUE(Passes("*"));
    EXPECT_TRUE(Passes(".."));
    EXPECT_FALSE(Passes("4"));

    WriteRelease("v4010");  // not a digit first
    EXPECT_FALSE(Passes("4"));
    // Reading stops at the dot, so the version is 4. "4." ends in a dot and needs the text to end
    // there, which it does; were the dot skipped, the version would be 401 and "40" would pass.
    WriteRelease("4.01");
    EXPECT_TRUE(Passes("4."));
    EXPECT_FALSE(Passes("40"));
}

TEST_F(Generation3Test, AFolderTooLongForTheAboutFileReadsNoRelease)
{
    Install("4010");
    // The folder has 3 + 245 = 248 characters and "\VtAbout.ini" adds 12, which makes 260 and
    // leaves no room for the terminator within MAX_PATH. The version is then empty, which "*"
    // still matches.
    f.Reg(vt::kGen3CommonKey, vt::kProgramFolderValue, "C:\\" + std::string(245, 'f'));
    EXPECT_FALSE(Passes("4"));
    EXPECT_TRUE(Passes("*"));
}

TEST(VersionCheckTest, NothingInstalledOrNothingListed)
{
    RunFixture f;
    f.Control(Entry("*"));
    const vt::CCheckVerdict verdict = f.CheckAvailableVersion();
    EXPECT_FALSE(verdict.passes);
    EXPECT_EQ(0, verdict.generation);  // no generation key opens

    f.Reg(vt::kGen2VersionKey, "", "3.10");
    f.Control("[1]\r\nMethod=path\r\n");  // no AvailableVer: never applies
    EXPECT_FALSE(f.CheckAvailableVersion().passes);
    f.Control(Entry(""));
    EXPECT_FALSE(f.CheckAvailableVersion().passes);
}

TEST(VersionCheckTest, AnOverlongVersionValueIsNeverCutIntoAMatch)
{
    RunFixture f;
    // Cut to fit a buffer, the value would still begin with 3 and the item would match.
    f.Reg(vt::kGen2VersionKey, "", std::string(300, '3'));
    f.Control(Entry("3"));
    EXPECT_FALSE(f.CheckAvailableVersion().passes);  // unreadable value: no version
}

TEST(AppDirectoryTest, TheFirstSourceThatOpensIsTheOnlyOneRead)
{
    RunFixture f;
    f.Reg(vt::kGen3CommonKey, vt::kProgramFolderValue, "C:\\V4");
    vt::CProductFolder folder = vt::ReadAppDirectory(f.Root());
    EXPECT_EQ(vt::RegRead::Ok, folder.status);
    EXPECT_EQ("C:\\V4", folder.text);

    // A key that opens ends the search even without a default value: the result is Absent, not the
    // generation 3 folder that is still registered.
    f.Reg(vt::kGen2RootDirectoryKey, "Other", "x");  // opens, but no default value
    folder = vt::ReadAppDirectory(f.Root());
    EXPECT_EQ(vt::RegRead::Absent, folder.status);
    EXPECT_EQ("", folder.text);
    EXPECT_EQ(vt::kGen2RootDirectoryKey, folder.key);

    f.Reg(vt::kGen1RootDirectoryKey, "", "C:\\DM");
    folder = vt::ReadAppDirectory(f.Root());
    EXPECT_EQ("C:\\DM", folder.text);
}

} // namespace
