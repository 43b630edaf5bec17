// The About file's Release stamped byte for byte, and the one definition of
// "the update's About file with letters on it" that the run, --detect and the
// detection script share.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/about_release.h"
#include "common/version_letter.h"
#include "tests/unit/fixtures.h"

namespace {

using vt_test::ReadFile;
using vt_test::TempDir;

// What the profile functions read from the file at path.
std::string ProfileRelease(const std::string& path)
{
    char value[vt::kBuildVersionSize];
    GetPrivateProfileStringA("Version", "Release", "", value, sizeof value, path.c_str());
    return value;
}

// Every form an About file is found in: the stamp adds the letter where the
// profile functions read it on the value's end, and changes nothing else; the
// stamped file is then the update's file with its letter on, and carries it.
// Taking the letter off again gives back the file byte for byte.
TEST(AboutReleaseTest, TheStampChangesOnlyTheValuesEnd)
{
    struct Case {
        const char* what;
        std::string text;
        std::string stamped;  // after the letter b
    } const cases[] = {
        {"plain", "[Version]\r\nRelease=4011\r\n", "[Version]\r\nRelease=4011b\r\n"},
        {"double quotes", "[Version]\r\nRelease=\"4011\"\r\n", "[Version]\r\nRelease=\"4011b\"\r\n"},
        {"single quotes", "[Version]\r\nRelease='4011'\r\n", "[Version]\r\nRelease='4011b'\r\n"},
        {"a quote on one side only", "[Version]\r\nRelease=\"4011\r\n",
         "[Version]\r\nRelease=\"4011b\r\n"},
        {"blanks around '='", "[Version]\r\nRelease = 4011 \r\n", "[Version]\r\nRelease = 4011b \r\n"},
        {"tabs", "[Version]\r\n\tRelease\t=\t4011\t\r\n", "[Version]\r\n\tRelease\t=\t4011b\t\r\n"},
        {"no line end after the last line", "[Version]\r\nRelease=4011",
         "[Version]\r\nRelease=4011b"},
        {"LF line ends", "; about\n[Version]\nRelease=4011\nName=x\n",
         "; about\n[Version]\nRelease=4011b\nName=x\n"},
        {"a padded section name", "[ Version ]\r\nRelease=4011\r\n",
         "[ Version ]\r\nRelease=4011b\r\n"},
        {"another case", "[VERSION]\r\nrelease=4011\r\n", "[VERSION]\r\nrelease=4011b\r\n"},
        {"Release in another section first", "[Other]\r\nRelease=1\r\n[Version]\r\nRelease=4011\r\n",
         "[Other]\r\nRelease=1\r\n[Version]\r\nRelease=4011b\r\n"},
        {"a second [Version]: the first counts",
         "[Version]\r\nRelease=4011\r\n[Version]\r\nRelease=9\r\n",
         "[Version]\r\nRelease=4011b\r\n[Version]\r\nRelease=9\r\n"},
        {"Release twice: the first counts", "[Version]\r\nRelease=4011\r\nRelease=9\r\n",
         "[Version]\r\nRelease=4011b\r\nRelease=9\r\n"},
        {"text after the value", "[Version]\r\nRelease=4011 ; build\r\n",
         "[Version]\r\nRelease=4011 ; buildb\r\n"},
        {"a letter stamped before", "[Version]\r\nRelease=\"4011a\"\r\n",
         "[Version]\r\nRelease=\"4011ab\"\r\n"},
        {"bytes beyond ASCII around it", "; \xe4\xf6\r\n[Version]\r\nRelease=4011\r\nName=\xc4\r\n",
         "; \xe4\xf6\r\n[Version]\r\nRelease=4011b\r\nName=\xc4\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string text = c.text;
        size_t at = 0;
        ASSERT_EQ(vt::ReleaseStamp::Stamped, vt::StampRelease(text, 'b', vt::CCharRules(), &at));
        EXPECT_EQ(c.stamped, text);
        const std::string file = dir.Write("VtAbout.ini", text);
        EXPECT_EQ(vt::ReleaseText(c.text) + "b", ProfileRelease(file));
        EXPECT_EQ(ProfileRelease(file), vt::ReadAboutRelease(file));
        EXPECT_TRUE(vt::SameAboutFileButLetters(c.text, text));
        EXPECT_TRUE(vt::CarriesLetter(vt::ReleaseText(text).c_str(), 'b', vt::CCharRules()));
        // Detection converges: a second run finds nothing to stamp.
        std::string again = text;
        EXPECT_EQ(vt::ReleaseStamp::AlreadyLast, vt::StampRelease(again, 'b', vt::CCharRules()));
        EXPECT_EQ(text, again);
        // The letter comes off where it went on; the bytes before it are as they were.
        std::string back = text;
        size_t from = 0;
        EXPECT_EQ(vt::ReleaseUnstamp::Unstamped,
                  vt::UnstampRelease(back, 'b', vt::CCharRules(), &from));
        EXPECT_EQ(c.text, back);
        EXPECT_EQ(at, from);
    }
}

TEST(AboutReleaseTest, WhatIsNotUnstamped)
{
    const std::string room(vt::kBuildVersionSize - 2, '4');  // 257 characters
    struct Case {
        const char* what;
        std::string text;
        vt::ReleaseUnstamp unstamp;
    } const cases[] = {
        {"no Release", "[Version]\r\nName=xb\r\n", vt::ReleaseUnstamp::NoRelease},
        {"no [Version]", "[Other]\r\nRelease=4011b\r\n", vt::ReleaseUnstamp::NoRelease},
        {"empty", "[Version]\r\nRelease=\r\n", vt::ReleaseUnstamp::NoRelease},
        {"empty quotes", "[Version]\r\nRelease=\"\"\r\n", vt::ReleaseUnstamp::NoRelease},
        {"never stamped", "[Version]\r\nRelease=4011\r\n", vt::ReleaseUnstamp::NotStamped},
        {"a later update's letter follows it", "[Version]\r\nRelease=4011ba\r\n",
         vt::ReleaseUnstamp::NotStamped},
        {"the letter in the other case", "[Version]\r\nRelease=4011B\r\n",
         vt::ReleaseUnstamp::NotStamped},
        {"the letter alone", "[Version]\r\nRelease=b\r\n", vt::ReleaseUnstamp::NotStamped},
        {"the letter alone, quoted", "[Version]\r\nRelease=\"b\"\r\n",
         vt::ReleaseUnstamp::NotStamped},
        {"only a later Release ends with it", "[Version]\r\nRelease=4011\r\nRelease=4011b\r\n",
         vt::ReleaseUnstamp::NotStamped},
        {"a letter after a letter", "[Version]\r\nRelease=4011bb\r\n",
         vt::ReleaseUnstamp::Unstamped},
        {"258 characters, the most a stamp leaves", "[Version]\r\nRelease=" + room + "b\r\n",
         vt::ReleaseUnstamp::Unstamped},
        // Read as its first 258 characters, which end with the letter too.
        {"longer than the buffer it is read in", "[Version]\r\nRelease=" + room + "bb\r\n",
         vt::ReleaseUnstamp::NotStamped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.text;
        size_t from = 99;
        EXPECT_EQ(c.unstamp, vt::UnstampRelease(text, 'b', vt::CCharRules(), &from));
        if (c.unstamp != vt::ReleaseUnstamp::Unstamped) {
            EXPECT_EQ(c.text, text);
            EXPECT_EQ(99u, from);
        }
    }
}

// A trail byte that equals the letter is half of another character, never the
// letter: the rules of the code page tell, whatever the system's own.
TEST(AboutReleaseTest, ADoubleByteTrailIsNotTheLetterTakenOff)
{
    struct Case {
        const char* what;
        UINT codePage;
        std::string text;
        vt::ReleaseUnstamp unstamp;
        std::string after;
    } const cases[] = {
        // 0x83 0x62 is one katakana in 932; in 1252 two characters, the last 'b'.
        {"a trail byte 'b' in 932", 932, "[Version]\r\nRelease=4011\x83\x62\r\n",
         vt::ReleaseUnstamp::NotStamped, "[Version]\r\nRelease=4011\x83\x62\r\n"},
        {"the letter after it in 932", 932, "[Version]\r\nRelease=\"4011\x83\x62" "b\"\r\n",
         vt::ReleaseUnstamp::Unstamped, "[Version]\r\nRelease=\"4011\x83\x62\"\r\n"},
        {"the same bytes in 1252", 1252, "[Version]\r\nRelease=4011\x83\x62\r\n",
         vt::ReleaseUnstamp::Unstamped, "[Version]\r\nRelease=4011\x83\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.text;
        EXPECT_EQ(c.unstamp, vt::UnstampRelease(text, 'b', vt::CCharRules(c.codePage)));
        EXPECT_EQ(c.after, text);
    }
}

TEST(AboutReleaseTest, WhatIsNotStamped)
{
    const std::string full(vt::kBuildVersionSize - 1, '4');
    struct Case {
        const char* what;
        std::string text;
        vt::ReleaseStamp stamp;
    } const cases[] = {
        {"no Release", "[Version]\r\nName=x\r\n", vt::ReleaseStamp::NoRelease},
        {"no [Version]", "[Other]\r\nRelease=4011\r\n", vt::ReleaseStamp::NoRelease},
        {"empty", "[Version]\r\nRelease=\r\n", vt::ReleaseStamp::NoRelease},
        {"empty quotes", "[Version]\r\nRelease=\"\"\r\n", vt::ReleaseStamp::NoRelease},
        {"no '='", "[Version]\r\nRelease\r\nRelease=4011\r\n", vt::ReleaseStamp::NoRelease},
        {"the letter already last", "[Version]\r\nRelease=4011b\r\n",
         vt::ReleaseStamp::AlreadyLast},
        {"258 characters: no room", "[Version]\r\nRelease=" + full + "\r\n",
         vt::ReleaseStamp::NoRoom},
        {"257 characters", "[Version]\r\nRelease=" + full.substr(1) + "\r\n",
         vt::ReleaseStamp::Stamped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.text;
        EXPECT_EQ(c.stamp, vt::StampRelease(text, 'b', vt::CCharRules()));
        if (c.stamp != vt::ReleaseStamp::Stamped) {
            EXPECT_EQ(c.text, text);
        }
    }
}

// In a double-byte code page a character's trail byte may equal the letter or a
// '\\': it is neither the letter nor the value's end. Run by ctest a second
// time in code page 932.
TEST(AboutReleaseTest, ADoubleByteCharacterEndsTheValue)
{
    const bool japanese = GetACP() == 932;
    // 0x83 0x62 is one character in 932; in 1252 two, the last of them 'b'.
    const std::string text = "[Version]\r\nName=\x83\x5c\r\nRelease=4011\x83\x62\r\n";
    std::string stamped = text;
    const vt::ReleaseStamp stamp = vt::StampRelease(stamped, 'b', vt::CCharRules());
    if (!japanese) {
        EXPECT_EQ(vt::ReleaseStamp::AlreadyLast, stamp);
        return;
    }
    ASSERT_EQ(vt::ReleaseStamp::Stamped, stamp);
    EXPECT_EQ("[Version]\r\nName=\x83\x5c\r\nRelease=4011\x83\x62" "b\r\n", stamped);
    TempDir dir;
    EXPECT_EQ("4011\x83\x62" "b", ProfileRelease(dir.Write("VtAbout.ini", stamped)));
    EXPECT_TRUE(vt::SameAboutFileButLetters(text, stamped));
    EXPECT_TRUE(vt::CarriesLetter(vt::ReleaseText(stamped).c_str(), 'b', vt::CCharRules()));
}

// The update's own About file against what a machine holds: the same bytes
// with nothing but letters where the stamp puts them.
TEST(AboutReleaseTest, TheUpdatesAboutFileWithLettersOn)
{
    const std::string update = "; product\r\n[Version]\r\nRelease=\"4011\"\r\n[Other]\r\nRelease=1\r\n";
    struct Case {
        const char* installed;
        bool same;
    } const cases[] = {
        {"; product\r\n[Version]\r\nRelease=\"4011\"\r\n[Other]\r\nRelease=1\r\n", true},
        {"; product\r\n[Version]\r\nRelease=\"4011ab\"\r\n[Other]\r\nRelease=1\r\n", true},
        // What the profile functions would have written: other bytes.
        {"; product\r\n[Version]\r\nRelease=4011a\r\n[Other]\r\nRelease=1\r\n", false},
        {"; product\r\n[Version]\r\nRelease=\"4011a1\"\r\n[Other]\r\nRelease=1\r\n", false},
        {"; product\r\n[Version]\r\nRelease=\"401\"\r\n[Other]\r\nRelease=1\r\n", false},
        {"; product\r\n[Version]\r\nRelease=\"4011\"\r\n[Other]\r\nRelease=1a\r\n", false},
        {"; product\r\n[Version]\r\nRelease=\"4011\"a\r\n[Other]\r\nRelease=1\r\n", false},
        {"; product\r\n[Version]\r\nRelease=\"4011\"\r\n[Other]\r\nRelease=1\r\nMore=1\r\n",
         false},
        {"; product\n[Version]\nRelease=\"4011\"\n[Other]\nRelease=1\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.same, vt::SameAboutFileButLetters(update, c.installed)) << c.installed;
    // Without a Release to put letters on, only the same bytes are the same file.
    EXPECT_TRUE(vt::SameAboutFileButLetters("[Version]\r\n", "[Version]\r\n"));
    EXPECT_FALSE(vt::SameAboutFileButLetters("[Version]\r\n", "[Version]\r\na"));
}

} // namespace
