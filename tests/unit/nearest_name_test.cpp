// The known name a mistyped one most likely meant, which Vtcheck's options, the
// program's switches and the control file's keys are all offered by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nearest_name.h"
#include "tools/vtcheck/options.h"

namespace {

TEST(NearestNameTest, EditsAreCountedWithoutRegardToCase)
{
    const struct {
        const char* a;
        const char* b;
        size_t distance;
    } cases[] = {
        {"", "", 0},          {"", "log", 3},          {"matrx", "matrix", 1},
        {"quite", "quiet", 1},  // two neighbours swapped: one edit
        {"QUIET", "quiet", 0},  {"AvailableVersion", "AvailableVer", 4},
        {"Rebot", "Reboot", 1}, {"pth", "path", 1},     {"abc", "xyz", 3},
        {"\xc4", "\xe4", 1},    // only ASCII letters fold
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.distance, vt::EditDistance(c.a, c.b)) << c.a << " / " << c.b;
        EXPECT_EQ(c.distance, vt::EditDistance(c.b, c.a)) << c.b << " / " << c.a;
    }
}

TEST(NearestNameTest, OnlyACloseNameIsOffered)
{
    const std::vector<std::string> keys = {"Method", "path", "OS", "AvailableVer", "Port",
                                           "MDL", "Model", "File"};
    const struct {
        const char* word;
        const char* nearest;
    } cases[] = {
        {"AvailableVersion", "AvailableVer"},  // 4 edits: a third of its 12 letters
        {"AvailVer", "AvailableVer"},
        {"AvailableVersions", ""},             // 5: too far
        {"Fille", "File"},
        {"Files", "File"},
        {"Fxyz", ""},                          // 3 of 4 letters changed
        {"pth", "path"},
        {"Mehtod", "Method"},
        {"model", "Model"},                    // the case alone: nearest of all
        {"MDX", "MDL"},
        {"ZZ", ""},                            // 2 edits on a 2-letter name is another word
        {"OSS", ""},
        {"Destination", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.nearest, vt::NearestName(c.word, keys)) << c.word;
    EXPECT_EQ("", vt::NearestName("anything", {}));
}

TEST(VtcheckOptionsTest, AWordItCannotTakeIsNamedBeforeTheUsage)
{
    const struct {
        const char* word;
        bool controlFileGiven;
        const char* line;
    } cases[] = {
        {"--matrx", false, "Vtcheck: unknown option \"--matrx\" (did you mean \"--matrix\"?)"},
        {"--JSON", false, "Vtcheck: unknown option \"--JSON\" (did you mean \"--json\"?)"},
        {"-all", false, "Vtcheck: unknown option \"-all\" (did you mean \"--all\"?)"},
        {"--detection-scrpt", false,
         "Vtcheck: unknown option \"--detection-scrpt\" (did you mean \"--detection-script\"?)"},
        {"--write-hash", false,
         "Vtcheck: unknown option \"--write-hash\" (did you mean \"--write-hashes\"?)"},
        {"--verbose", false, "Vtcheck: unknown option \"--verbose\""},
        {"-x", false, "Vtcheck: unknown option \"-x\""},
        {"--html", false, "Vtcheck: \"--html\" takes one page's file name after it, and is given once"},
        {"b.ini", true, "Vtcheck: \"b.ini\" is a second control file: one is checked at a time"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.line, vtcheck::CommandLineProblem(c.word, c.controlFileGiven)) << c.word;
}

} // namespace
