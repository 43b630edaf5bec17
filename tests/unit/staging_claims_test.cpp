// The sweep's decision on the staging list's lines: a listed file is removed
// only when it still answers to its claim and no restart is to use it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/staging_claims.h"
#include "engine/decide/sweep_plan.h"

namespace {

// Drives the sweep's decision with made-up input: list text, pending restart work and a map
// standing in for the disk, so no real file is touched. Claim lines are built with ClaimLine, the
// function whose output ParseStagingList must read back, and go through DecideSweep. The plan that
// returns is checked for what it removes, what it keeps and whether the list needs writing again.
// A second test checks the round trip of a line's fields by itself.
const vt::CFileStamp kStamp{1234, 0x01D0000000000000ULL};

// The stamp defaults to kStamp, so a disk entry with kStamp matches its claim and a row makes a
// mismatch by changing the disk side.
std::string Claim(const std::string& path, const std::string& target,
                  vt::CFileStamp stamp = kStamp)
{
    return vt::ClaimLine(vt::CStagingClaim{path, stamp, target});
}

// What a target held that a failed run could not put back.
std::string OldContent(const std::string& path, const std::string& target)
{
    return vt::ClaimLine(vt::CStagingClaim{path, kStamp, target, true});
}

// One row of the table: the first fields are the input to the decision, the last three the plan
// expected from it.
struct SweepCase {
    const char* name;
    std::string list;
    std::map<std::string, vt::CFileStamp> disk;  // what is there
    // Paths the restart's moves take as their source.
    std::vector<std::string> pending;
    // When not empty, the reason the pending work could not be read whole; the claim is then kept
    // even with no move listed.
    std::string unreadable;
    std::vector<std::string> removed;
    std::vector<std::string> kept;  // the claims the list keeps
    // True in the rows where a line drops out of the list, even if its file stays on disk.
    bool rewrite;
};

TEST(SweepDecisionTest, RemovesOnlyProvedCopiesNoRestartUses)
{
    const std::string copy = "C:\\P\\0_a.dll";
    const std::string target = "C:\\P\\a.dll";
    // Write times count units of 100 ns, so 10000000 is one second. FAT keeps write times in steps
    // of two seconds: a copy two seconds off must still match, while one three seconds off must
    // not.
    const vt::CFileStamp later{1234, kStamp.lastWrite + 3ULL * 10000000ULL};
    const vt::CFileStamp fatRounded{1234, kStamp.lastWrite + 2ULL * 10000000ULL};
    // Lines count in order: claim, withdrawal, claim leaves the copy claimed, while claim,
    // withdrawal leaves its file alone. A staging name is a number without leading zeros, an
    // underscore and the target's name, in the target's folder: C:\P\0_a.dll fits C:\P\a.dll, but
    // 01_a.dll does not. The last row cuts the two characters of the line end to append a fifth
    // field.
    const SweepCase cases[] = {
        {"a proved copy no restart uses goes", Claim(copy, target), {{copy, kStamp}}, {}, "",
         {copy}, {}, true},
        {"a copy a restart moves stays", Claim(copy, target), {{copy, kStamp}}, {copy}, "", {},
         {copy}, false},
        {"a restart's line names it by another case", Claim(copy, target), {{copy, kStamp}},
         {"c:\\p\\0_A.DLL"}, "", {}, {copy}, false},
        {"a gone copy's line goes", Claim(copy, target), {}, {}, "", {}, {}, true},
        {"another size: the line goes, the file stays", Claim(copy, target),
         {{copy, vt::CFileStamp{99, kStamp.lastWrite}}}, {}, "", {}, {}, true},
        {"written later: not the copy", Claim(copy, target), {{copy, later}}, {}, "", {}, {},
         true},
        {"a time FAT rounded is the copy", Claim(copy, target), {{copy, fatRounded}}, {}, "",
         {copy}, {}, true},
        {"a name not of the staging form", Claim("C:\\Data\\report.doc", "C:\\Data\\report.doc"),
         {{"C:\\Data\\report.doc", kStamp}}, {}, "", {}, {}, true},
        {"a staging name of another target", Claim("C:\\P\\0_b.dll", target),
         {{"C:\\P\\0_b.dll", kStamp}}, {}, "", {}, {}, true},
        {"a staging name in another folder", Claim("C:\\Q\\0_a.dll", target),
         {{"C:\\Q\\0_a.dll", kStamp}}, {}, "", {}, {}, true},
        {"a number with a leading zero", Claim("C:\\P\\01_a.dll", target),
         {{"C:\\P\\01_a.dll", kStamp}}, {}, "", {}, {}, true},
        {"a line of the old form", "C:\\windows\\win.ini\r\n" + copy + "\r\n",
         {{"C:\\windows\\win.ini", kStamp}, {copy, kStamp}}, {}, "", {}, {}, true},
        {"a withdrawn claim", Claim(copy, target) + vt::WithdrawalLine(copy), {{copy, kStamp}},
         {}, "", {}, {}, true},
        {"claimed again after its withdrawal",
         Claim(copy, target) + vt::WithdrawalLine(copy) + Claim(copy, target),
         {{copy, kStamp}}, {}, "", {copy}, {}, true},
        {"pending work not read whole: nothing goes", Claim(copy, target), {{copy, kStamp}}, {},
         "Wininit.ini cannot be read whole", {}, {copy}, false},
        // The only copy of a target's old bytes: never removed, whatever uses it.
        {"old content no restart uses stays", OldContent(copy, target), {{copy, kStamp}}, {}, "",
         {}, {copy}, false},
        {"old content the restart put back: its line goes", OldContent(copy, target), {}, {}, "",
         {}, {}, true},
        {"old content withdrawn", OldContent(copy, target) + vt::WithdrawalLine(copy),
         {{copy, kStamp}}, {}, "", {}, {}, true},
        {"another fifth field is no claim", Claim(copy, target).substr(0, Claim(copy, target).size() - 2) +
         "\tolder\r\n", {{copy, kStamp}}, {}, "", {}, {}, true},
    };
    for (const SweepCase& c : cases) {
        vt::CPendingWork pending;
        for (const std::string& source : c.pending)
            pending.moves.push_back(vt::CPendingMovePair{source, std::string(), false});
        pending.unreadable = c.unreadable;
        const vt::CSweepPlan plan = vt::DecideSweep(
            c.list, pending,
            [&c](const std::string& path, vt::CFileStamp& stamp) {
                // The map matches by exact spelling, so the decision has to ask for a path as the
                // list spells it; only the comparison with pending sources ignores case.
                const auto found = c.disk.find(path);
                // False tells the decision that the file is gone.
                if (found == c.disk.end())
                    return false;
                stamp = found->second;
                return true;
            },
            vt::CCharRules(1252));
        std::vector<std::string> removed;
        for (const vt::CStagingClaim& claim : plan.toRemove)
            removed.push_back(claim.path);
        std::vector<std::string> kept;
        for (const vt::CStagingClaim& claim : plan.kept)
            kept.push_back(claim.path);
        // Vectors are compared, so order counts too; the row's name tells which case failed.
        EXPECT_EQ(c.removed, removed) << c.name;
        EXPECT_EQ(c.kept, kept) << c.name;
        EXPECT_EQ(c.rewrite, plan.rewrite) << c.name;
    }
}

TEST(SweepDecisionTest, ClaimLinesReadBack)
{
    // The values strain the format: a size above 32 bits, a time with its top bit set, and a space
    // in both paths.
    const vt::CStagingClaim claim{"C:\\P\\12_a b.dll", vt::CFileStamp{5000000000ULL, 0xABCDEF0123456789ULL},
                                  "C:\\P\\a b.dll"};
    const vt::CStagingListText list =
        vt::ParseStagingList(vt::ClaimLine(claim) + "junk\tline\r\n", vt::CCharRules(1252));
    ASSERT_EQ(1u, list.claims.size());
    EXPECT_EQ(claim.path, list.claims[0].path);
    EXPECT_EQ(claim.target, list.claims[0].target);
    EXPECT_EQ(claim.stamp.size, list.claims[0].stamp.size);
    EXPECT_EQ(claim.stamp.lastWrite, list.claims[0].stamp.lastWrite);
    // A line that is no claim comes back as written, less its line end.
    EXPECT_EQ(std::vector<std::string>{"junk\tline"}, list.unprovable);

    // Old content reads back as such, apart from the copies; a sweep that knows
    // four fields only finds a line of no claim's form (and keeps its file).
    vt::CStagingClaim old = claim;
    old.oldContent = true;
    const vt::CStagingListText again = vt::ParseStagingList(vt::ClaimLine(old), vt::CCharRules(1252));
    EXPECT_TRUE(again.claims.empty());
    ASSERT_EQ(1u, again.oldContent.size());
    EXPECT_EQ(claim.path, again.oldContent[0].path);
    EXPECT_TRUE(again.oldContent[0].oldContent);
    // Comparing whole lines covers the stamp and target as well as the path.
    EXPECT_EQ(vt::ClaimLine(old), vt::ClaimLine(again.oldContent[0]));
    const std::string line = vt::ClaimLine(old);
    // Four tabs part five fields, one more than a plain claim has.
    EXPECT_EQ(4, std::count(line.begin(), line.end(), '\t'));
}

} // namespace
