/*
 * Checks at the exact edge of a buffer that copying, appending and formatting count the
 * terminating zero and refuse a result that does not fit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/text.h"

namespace {

using vt::AppendText;
using vt::CopyText;
using vt::FormatText;

TEST(TextTest, CopyRefusesWhatDoesNotFitAndLeavesEmptyText)
{
    struct Case { const char* src; size_t size; bool fits; };
    const Case cases[] = {
        {"abc", 4, true},   // exactly fits with its terminating zero
        {"abc", 3, false},  // one short
        {"", 1, true},
        {"a", 1, false},
    };
    for (const Case& c : cases) {
        char buf[8];
        // The filler makes a stray write show: a size of 4 must leave buf[4] as 'x'.
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(c.fits, CopyText(buf, c.size, c.src)) << c.src << " into " << c.size;
        EXPECT_STREQ(c.fits ? c.src : "", buf);
        EXPECT_EQ('x', buf[c.size]) << "wrote past the buffer";
    }
}

TEST(TextTest, AppendLeavesTheTextUnchangedWhenTheWholeDoesNotFit)
{
    char buf[8] = "abc";
    EXPECT_TRUE(AppendText(buf, sizeof buf, "defg"));  // 7 characters + zero
    EXPECT_STREQ("abcdefg", buf);
    EXPECT_FALSE(AppendText(buf, sizeof buf, "h"));
    EXPECT_STREQ("abcdefg", buf);
}

TEST(TextTest, FormatRefusesATruncatedResult)
{
    char buf[6];
    EXPECT_TRUE(FormatText(buf, sizeof buf, "%s\\%d", "ab", 12));
    EXPECT_STREQ("ab\\12", buf);
    // Six characters and the zero need 7 bytes where buf has 6; unlike a refused append, this
    // leaves empty text.
    EXPECT_FALSE(FormatText(buf, sizeof buf, "%s\\%d", "ab", 123));
    EXPECT_STREQ("", buf);
}

} // namespace
