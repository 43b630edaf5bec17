/*
 * Checks where the version letter is written, and that it is written nowhere else. A test first
 * sets up a product, as registry keys under a scratch root or as an About file in a folder that
 * the registry names. Add then sends a letter through a real control file to StampVersionChar, and
 * RegVersion or AboutRelease reads back the outcome. The stamp looks at the first generation's
 * key, then the second's, then the About file, and stops at the first that exists. The last test
 * adds a copy of the About file that waits for a restart.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/control_settings.h"
#include "common/product_keys.h"
#include "common/staging_claims.h"
#include "platform/registry.h"
#include "program/version_char.h"
#include "tests/unit/fixtures.h"

namespace {

using vt_test::ReadFile;
using vt_test::TempDir;
using vt_test::TempRegKey;

// An installed product under a scratch key standing in for the machine's root.
class VersionCharTest : public testing::Test {
protected:
    VersionCharTest() : root("Software\\VtUnitTests\\Machine")
    {
        // Done in the body, when the scratch key already exists as a member. The product's keys
        // are opened relative to this handle, so the tests never touch the machine's real ones.
        RegOpenKeyExA(HKEY_CURRENT_USER, root.Subkey().c_str(), 0, KEY_ALL_ACCESS, &hRoot);
    }
    // The body runs before the members are destroyed, so the handle is closed before the scratch
    // key is.
    ~VersionCharTest() override { RegCloseKey(hRoot); }

    // Goes through the control file rather than passing a letter, so that picking the letter out
    // of the value is tested along with writing it.
    vt::LetterStamp Add(const std::string& letterValue)
    {
        const std::string ini = dir.Write("Vtrefresh.ini", "[Control]\r\nVersionAddChar=" +
                                                               letterValue + "\r\n");
        const vt::CControlSettings settings =
            vt::ReadControlSettings(vt::CControlReader(ini), ini.c_str(), vt::CCharRules());
        return vt::StampVersionChar(settings.letter, hRoot);
    }

    std::string RegVersion(const char* key)
    {
        vt::CRegKey open = vt::OpenRegKey(hRoot, key, KEY_READ);
        char buf[300];
        if (!open || vt::ReadRegText(open.Get(), "", buf, sizeof buf) != vt::RegRead::Ok)
            return "<none>";
        return buf;
    }

    void InstallAbout(const std::string& release)
    {
        root.SetText(vt::kGen3CommonKey, vt::kProgramFolderValue, product.Path());
        // Through the profile functions, so that a copy they cached from an earlier
        // case in the same second is replaced too.
        WritePrivateProfileStringA("Version", "Release", release.c_str(),
                                   product.File("VtAbout.ini").c_str());
    }

    std::string AboutRelease()
    {
        char buf[300];
        // Read through the same profile functions that wrote it, so a cached copy cannot hide the
        // current release.
        GetPrivateProfileStringA("Version", "Release", "<none>", buf, sizeof buf,
                                 product.File("VtAbout.ini").c_str());
        return buf;
    }

    TempDir dir;
    TempDir product;
    TempRegKey root;
    HKEY hRoot = nullptr;
};

TEST_F(VersionCharTest, TheFirstAsciiLetterIsAppended)
{
    using vt::LetterStamp;
    struct Case { std::string value; LetterStamp result; const char* release; };
    // The literal "\xE9" "2c" is split because a hex escape takes every hex digit that follows,
    // and 2 and c are both such digits. The byte and the 2 are passed over, and c is appended:
    // 4010c.
    const Case cases[] = {
        {"3a", LetterStamp::Stamped, "4010a"},
        {"123", LetterStamp::NoLetter, "4010"},          // no letter: nothing written
        {"\xE9" "2c", LetterStamp::Stamped, "4010c"},    // an accented byte is no ASCII letter
        {"b", LetterStamp::Stamped, "4010b"},
        {"", LetterStamp::NoLetter, "4010"},
    };
    for (const Case& c : cases) {
        // Puts the release back to 4010, or the letters of earlier cases would pile up.
        InstallAbout("4010");
        EXPECT_EQ(c.result, Add(c.value)) << c.value;
        EXPECT_EQ(c.release, AboutRelease()) << c.value;
    }
}

TEST_F(VersionCharTest, OnlyTheLastLetterIsCompared)
{
    using vt::LetterStamp;
    // A letter further back does not count: "4010ab" plus a gives "4010aba", though an a is
    // already there.
    struct Case { const char* release; const char* letter; LetterStamp result; const char* after; };
    const Case cases[] = {
        {"4010a", "a", LetterStamp::AlreadyLast, "4010a"},
        {"4010a", "b", LetterStamp::Stamped, "4010ab"},
        {"4010ab", "a", LetterStamp::Stamped, "4010aba"},
    };
    for (const Case& c : cases) {
        InstallAbout(c.release);
        EXPECT_EQ(c.result, Add(c.letter)) << c.release << " + " << c.letter;
        EXPECT_EQ(c.after, AboutRelease());
    }
}

TEST_F(VersionCharTest, TheRegistryKeysComeFirstInTheirOrder)
{
    root.SetText(vt::kGen1BuildVersionKey, "", "3100");
    root.SetText(vt::kGen2BuildVersionKey, "", "3200");
    InstallAbout("4010");
    EXPECT_EQ(vt::LetterStamp::Stamped, Add("c"));
    EXPECT_EQ("3100c", RegVersion(vt::kGen1BuildVersionKey));
    // The first key found takes the letter alone; the second key and the About file keep their
    // versions even though they exist.
    EXPECT_EQ("3200", RegVersion(vt::kGen2BuildVersionKey));
    EXPECT_EQ("4010", AboutRelease());
    // Running the same update twice must not give "3100cc".
    EXPECT_EQ(vt::LetterStamp::AlreadyLast, Add("c"));  // already last
    EXPECT_EQ("3100c", RegVersion(vt::kGen1BuildVersionKey));
}

TEST_F(VersionCharTest, AnEmptyOrFullBuildVersion)
{
    // An empty default value is still a build version and becomes the bare letter; a default that
    // is missing ends the step instead.
    root.SetText(vt::kGen2BuildVersionKey, "", "");
    EXPECT_EQ(vt::LetterStamp::Stamped, Add("a"));
    EXPECT_EQ("a", RegVersion(vt::kGen2BuildVersionKey));

    const std::string full(258, '9');  // no room for a letter
    root.SetText(vt::kGen2BuildVersionKey, "", full);
    EXPECT_EQ(vt::LetterStamp::NoRoom, Add("a"));
    EXPECT_EQ(full, RegVersion(vt::kGen2BuildVersionKey));

    // One character less leaves just enough room: 257 and the letter make 258, the longest version
    // that is written. The longer one above is refused whole, not cut.
    const std::string room(257, '9');
    root.SetText(vt::kGen2BuildVersionKey, "", room);
    EXPECT_EQ(vt::LetterStamp::Stamped, Add("a"));
    EXPECT_EQ(room + "a", RegVersion(vt::kGen2BuildVersionKey));
}

TEST_F(VersionCharTest, AKeyWithoutDefaultValueEndsTheStep)
{
    // The key exists but has only a named value. Finding the key is what settles the place, so the
    // search does not go on to the About file.
    root.SetText(vt::kGen2BuildVersionKey, "Other", "x");
    InstallAbout("4010");
    EXPECT_EQ(vt::LetterStamp::NoBuildVersion, Add("a"));
    EXPECT_EQ("4010", AboutRelease());  // the About file is not tried
}

TEST_F(VersionCharTest, WithoutProductFolderNothingIsWritten)
{
    EXPECT_EQ(vt::LetterStamp::NoBuildVersion, Add("a"));

    // A folder too long for "\VtAbout.ini": nothing written, nowhere.
    root.SetText(vt::kGen3CommonKey, vt::kProgramFolderValue, "C:\\" + std::string(246, 'f'));
    // The folder has 3 + 246 = 249 characters and "\VtAbout.ini" adds 12, which makes 261, more
    // than the 260 of MAX_PATH.
    EXPECT_EQ(vt::LetterStamp::NoBuildVersion, Add("a"));
}

} // namespace

namespace {

// The About file replaced at the next restart: the copy that the restart puts in
// place gets the letter too, but only when the staging list proves it ours; its
// claim is written anew so that a later sweep still knows it.
TEST_F(VersionCharTest, TheAboutFilesCopyForTheRestartIsStampedWhenProvedOurs)
{
    struct Case {
        const char* name;
        const char* copyRelease;
        bool claimed;
        bool changedSinceClaim;
        const char* releaseAfter;  // of the copy
        size_t copiesTold;
    } const cases[] = {
        {"a claimed copy", "4011", true, false, "4011b", 1},
        {"a copy that already has the letter", "4011b", true, false, "4011b", 1},
        {"a copy the list does not claim", "4011", false, false, "4011", 0},
        {"a copy changed since it was claimed", "4011", true, true, "4011 changed", 0},
    };
    int number = 0;
    for (const Case& c : cases) {
        // The installed file ends in a in every case, so b is always new to it; whatever happens
        // to the copy, its release must become 4010ab.
        InstallAbout("4010a");
        const std::string about = product.File("VtAbout.ini");
        // A name of its own in each case, which no profile cache has seen.
        const std::string name = std::to_string(number++) + "_VtAbout.ini";
        const std::string copy =
            product.Write(name, std::string("[Version]\r\nRelease=") + c.copyRelease + "\r\n");
        const std::string list = dir.File("VtStaged.lst");
        // A list left by the case before must not remain, or the unclaimed case would start with
        // one.
        DeleteFileA(list.c_str());
        if (c.claimed) {
            vt::CStagingClaim claim{copy, {}, about};
            // Taken after the copy is written: the claim holds only while the file still matches
            // this stamp.
            ASSERT_TRUE(vt::ReadFileStamp(copy.c_str(), claim.stamp));
            std::string text = vt::ClaimLine(claim);
            dir.Write("VtStaged.lst", text);
        }
        // The longer release changes the file's size, so the stamp fails to match even if both
        // writes fall within the same tick of the clock.
        if (c.changedSinceClaim)
            product.Write(name, "[Version]\r\nRelease=4011 changed\r\n");

        std::vector<vt::CAboutCopy> copies;
        // The result speaks of the installed file alone. It is Stamped even when the copy is left
        // untouched or already had the letter; what became of the copy is told through the list of
        // copies.
        EXPECT_EQ(vt::LetterStamp::Stamped,
                  vt::StampVersionChar('b', hRoot, vt::CCharRules(), list, &copies))
            << c.name;
        EXPECT_EQ("4010ab", AboutRelease()) << c.name;
        char release[64];
        GetPrivateProfileStringA("Version", "Release", "", release, sizeof release, copy.c_str());
        EXPECT_EQ(std::string(c.releaseAfter), release) << c.name;
        // A copy that already ends in the letter is reported as well; one not proved ours is not.
        ASSERT_EQ(c.copiesTold, copies.size()) << c.name;
        if (c.claimed && !c.changedSinceClaim) {
            // Still provably ours after the letter changed its size and time.
            const vt::CStagingListText after =
                vt::ParseStagingList(ReadFile(list), vt::CCharRules());
            // One claim, not two: the new stamp replaces the old line instead of being added after
            // it.
            ASSERT_EQ(1u, after.claims.size()) << c.name;
            vt::CFileStamp found;
            ASSERT_TRUE(vt::ReadFileStamp(copy.c_str(), found));
            EXPECT_TRUE(vt::AnswersToClaim(after.claims[0], found, vt::CCharRules())) << c.name;
        }
        DeleteFileA(copy.c_str());
    }
}

} // namespace
