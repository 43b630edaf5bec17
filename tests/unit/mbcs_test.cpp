#include <gtest/gtest.h>

#include "platform/mbcs.h"
#include "platform/path_parts.h"

namespace {

// In code page 932 the byte pair 0x95 0x5C is one character whose trail byte
// equals '\'; 0x82 0x61 and 0x82 0x41 are two different characters whose trail
// bytes equal 'a' and 'A'.
const char kPathWithTrailBackslash[] = "C:\\dir\\\x95\x5C";

TEST(CharRulesTest, LastBackslashSkipsTrailBytesInADoubleByteCodePage)
{
    const vt::CCharRules japanese(932);
    const char* slash = japanese.FindLastChar(kPathWithTrailBackslash, '\\');
    ASSERT_NE(nullptr, slash);
    EXPECT_EQ(6, slash - kPathWithTrailBackslash);

    const vt::CCharRules western(1252);
    EXPECT_EQ(8, western.FindLastChar(kPathWithTrailBackslash, '\\') - kPathWithTrailBackslash);
}

TEST(CharRulesTest, FindCharDoesNotStopAtATrailByte)
{
    const vt::CCharRules japanese(932);
    EXPECT_EQ(nullptr, japanese.FindChar("\x95\x5C" "abc", '\\'));
    const char text[] = "\x95\x5C" "a\\b";
    EXPECT_EQ(3, japanese.FindChar(text, '\\') - text);
}

TEST(CharRulesTest, CaseFoldingLeavesTrailBytesAlone)
{
    const vt::CCharRules japanese(932);
    EXPECT_TRUE(japanese.EqualNoCase("nt", "NT"));
    EXPECT_TRUE(japanese.EqualNoCase("x\x82\x61", "X\x82\x61"));
    EXPECT_FALSE(japanese.EqualNoCase("\x82\x61", "\x82\x41"));
    EXPECT_FALSE(japanese.StartsWithNoCase("\x82\x41zz", "\x82\x61"));

    const vt::CCharRules western(1252);
    EXPECT_TRUE(western.EqualNoCase("\x82\x61", "\x82\x41"));
}

TEST(CharRulesTest, PrefixComparison)
{
    const vt::CCharRules rules;
    struct Case { const char* text; const char* prefix; bool starts; };
    const Case cases[] = {
        {"AB730", "ab7", true},
        {"AB730", "AB8", false},
        {"USB001", "", true},   // an empty prefix matches anything
        {"US", "USB", false},   // a prefix longer than the text
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.starts, rules.StartsWithNoCase(c.text, c.prefix)) << c.text << " / " << c.prefix;
}

TEST(CharRulesTest, ALeadByteAtTheEndIsOneCharacter)
{
    const vt::CCharRules japanese(932);
    const char text[] = "a\x95";
    EXPECT_EQ(text + 2, japanese.Next(text + 1));
    EXPECT_EQ(nullptr, japanese.FindChar(text, '\\'));
    EXPECT_FALSE(japanese.EqualNoCase("a\x95", "a"));
}

} // namespace

namespace {

// Ｂ (82 61) and Ａ (82 41) are two characters even though their trail bytes
// differ only in ASCII case: folding must keep them apart.
TEST(CharRulesTest, FoldingUpperCaseLeavesTrailBytesAlone)
{
    const vt::CCharRules japanese(932);
    EXPECT_EQ("ABC\\\x82\x61", japanese.FoldAsciiUpper("abC\\\x82\x61"));
    EXPECT_NE(japanese.FoldAsciiUpper("s\x82\x61"), japanese.FoldAsciiUpper("s\x82\x41"));
    EXPECT_EQ("\x82", japanese.FoldAsciiUpper("\x82"));  // a lead byte at the end
    EXPECT_EQ("WINDIR", vt::CCharRules(1252).FoldAsciiUpper("windir"));
}

} // namespace

namespace {

// A path no file can have is told before anything is made for it; a
// double-byte character whose trail byte equals '|' is a letter like any other.
TEST(PathSyntaxTest, WhatNoFileNameHolds)
{
    struct Case {
        const char* path;
        UINT codePage;
        const char* problem;  // empty: fine
    };
    const Case cases[] = {
        {"C:\\Logs\\run.log", 1252, ""},
        {"\\\\server\\share\\run.log", 1252, ""},
        {"C:\\Logs\\a|b\\run.log", 1252, "it holds '|'"},
        {"C:\\Logs\\run?.log", 1252, "it holds '?'"},
        {"C:\\Logs\\run.log:stream", 1252, "it holds ':'"},
        {"C:\\Logs\\\"run\".log", 1252, "it holds '\"'"},
        {"C:\\Logs\\run\t.log", 1252, "it holds a control character (9)"},
        {"C:\\\x81\x7C\\run.log", 932, ""},
        {"C:\\\x81\x7C\\run.log", 1252, "it holds '|'"},
    };
    for (const Case& c : cases) {
        const std::string problem = vt::PathSyntaxProblem(c.path, vt::CCharRules(c.codePage));
        EXPECT_EQ(0u, problem.find(c.problem)) << c.path << ": " << problem;
        EXPECT_EQ(*c.problem == '\0', problem.empty()) << c.path << ": " << problem;
    }
}

} // namespace
