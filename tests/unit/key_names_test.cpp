// A section's key names alone, which the keys nothing reads are found from:
// the names of its lines as the profile functions read them, whether the
// section's values were read just before or not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/control_index.h"
#include "tests/unit/fixtures.h"

namespace {

TEST(ControlIndexTest, KeyNamesAreTheNamesOfTheLines)
{
    const struct {
        const char* what;
        std::string text;
        const char* section;
    } cases[] = {
        {"names as written, blanks gone", "[S]\r\n  Key = 1\r\nother=2\r\n", "S"},
        {"a line without '=' and one with no name", "[S]\r\nloose\r\n=x\r\nk=\r\n", "S"},
        {"duplicates, and the first section of the name", "[S]\r\na=1\r\nA=2\r\n[s]\r\nb=3\r\n", "s"},
        {"what an author takes for a comment", "[S]\r\n; c=1\r\nk=1\r\n", "S"},
        {"a name that is not ASCII", "[S]\r\n\xc4k=1\r\nk\x81\x40=2\r\n", "S"},
        {"no such section", "[S]\r\nk=1\r\n", "T"},
    };
    for (const auto& c : cases) {
        const vt::CControlIndex index(c.text);
        std::vector<std::string> names;
        for (const auto& line : index.Lines(c.section))
            names.push_back(line.first);
        EXPECT_EQ(names, index.KeyNames(c.section)) << c.what;
        // After a value of the section, and after one of another.
        std::wstring value;
        static_cast<void>(index.Find(c.section, "k", value));
        EXPECT_EQ(names, index.KeyNames(c.section)) << c.what;
        static_cast<void>(index.Find("elsewhere", "k", value));
        EXPECT_EQ(names, index.KeyNames(c.section)) << c.what;
    }
}

} // namespace
