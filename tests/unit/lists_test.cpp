#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/lists.h"

namespace {

using Items = std::vector<std::string>;

TEST(ListTest, ItemsAreSplitAndTrimmed)
{
    const vt::CCharRules rules;
    struct Case { const char* text; Items items; };
    const Case cases[] = {
        {"95, 98,NT", {"95", "98", "NT"}},
        {"\"4.0.1\" , \"4.1\" ,  \"5*\"", {"4.0.1", "4.1", "5*\""}},  // the last keeps its quote
        {"x,", {"x"}},                 // nothing after a separator at the end
        {",x", {"", "x"}},             // an empty first item
        {"a,,b", {"a", "", "b"}},
        {" a\t\" , b \" ", {"a", "b \" "}},  // the last item keeps its trailing padding
        {"\" \",x", {"", "x"}},        // an item made only of padding
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.items, vt::SplitList(c.text, 32, rules)) << c.text;
}

TEST(ListTest, TheReturnedPositionContinuesTheList)
{
    const vt::CCharRules rules;
    const char text[] = "95, 98,NT";
    char item[31];
    const char* p = vt::GetNextListItem(text, item, sizeof item, ',', rules);
    EXPECT_EQ(text + 3, p);
    p = vt::GetNextListItem(p, item, sizeof item, ',', rules);
    p = vt::GetNextListItem(p, item, sizeof item, ',', rules);
    EXPECT_STREQ("NT", item);
    EXPECT_EQ(text + std::strlen(text), p);
    EXPECT_EQ('\0', *p);

    const char trailing[] = "x,";
    EXPECT_EQ(trailing + 2, vt::GetNextListItem(trailing, item, sizeof item, ',', rules));
}

TEST(ListTest, AnItemThatDoesNotFitIsDroppedNotCut)
{
    const vt::CCharRules rules;
    const std::string forty(40, '4');
    char item[32];
    std::memset(item, 'x', sizeof item);
    const std::string text = forty + ",5";
    const char* rest = vt::GetNextListItem(text.c_str(), item, sizeof item, ',', rules);
    EXPECT_STREQ("", item);
    EXPECT_STREQ("5", rest);

    const std::string fits(31, '3');
    vt::GetNextListItem(fits.c_str(), item, sizeof item, ',', rules);
    EXPECT_EQ(fits, item);
    EXPECT_EQ((Items{"", "5"}), vt::SplitList(text.c_str(), 32, rules));
}

TEST(ListTest, TheSeparatorSearchSkipsTrailBytes)
{
    // With '\' as separator, code page 932's 0x95 0x5C is one character, not a split.
    const char text[] = "a\x95\x5C" "b\\c";
    EXPECT_EQ((Items{"a\x95\x5C" "b", "c"}), [&] {
        Items items;
        char item[32];
        for (const char* p = text; *p;) {
            p = vt::GetNextListItem(p, item, sizeof item, '\\', vt::CCharRules(932));
            items.push_back(item);
        }
        return items;
    }());
}

TEST(ListTest, LongListsAndAbsurdItemsStayBounded)
{
    const vt::CCharRules rules;
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += (i % 2 ? std::string(300, 'z') : std::to_string(i)) + ",";
    const Items items = vt::SplitList(text.c_str(), vt::kNameItemSize, rules);
    ASSERT_EQ(2000u, items.size());
    EXPECT_EQ("0", items[0]);
    EXPECT_EQ("", items[1]);  // 300 characters do not fit 259
}

} // namespace
