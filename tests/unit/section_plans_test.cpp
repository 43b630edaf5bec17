#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/decide/replaced_again.h"
#include "engine/decide/section_plans.h"

namespace {

vt::CSectionPlan Skipped(const std::string& name, const std::string& why)
{
    vt::CSectionPlan plan;
    plan.section = name;
    plan.whySkipped = why;
    return plan;
}

vt::CSectionPlan Applies(const std::string& name)
{
    vt::CSectionPlan plan;
    plan.section = name;
    plan.applies = true;
    plan.destinationFound = true;
    plan.files.resize(2);
    return plan;
}

TEST(SectionPlansTest, SkippedSectionsKeepOnlyTheirReasonAndGiveTheirPlanBack)
{
    vt::CSectionPlans plans;
    plans.Add(Skipped("1", "why a"));
    plans.Add(Applies("2"));
    plans.Add(Skipped("3", "why b"));
    plans.Add(Skipped("4", "why a"));
    vt::CSectionPlan cut = Skipped("5", "");
    cut.unreadable = "OS is too long";
    plans.Add(cut);
    // Named other than by its place: kept whole, whatever it says.
    plans.Add(Skipped("x", "why a"));

    // Stops the test on a wrong count, since the walk below indexes arrays of six.
    ASSERT_EQ(6u, plans.size());
    ASSERT_EQ(2u, plans.SkipReasons());
    EXPECT_EQ("why a", plans.SkipReasonText(0));
    EXPECT_EQ(2u, plans.SkipReasonCount(0));
    EXPECT_EQ(1u, plans.SkipReasonCount(1));
    // Reasons are numbered as first added: "why a" is 0, "why b" is 1, and the fourth plan shares
    // 0. npos marks a plan kept whole, where Whole must not be null.
    const size_t reasons[] = {0, vt::CSectionPlans::npos, 1, 0, vt::CSectionPlans::npos,
                              vt::CSectionPlans::npos};
    const char* names[] = {"1", "2", "3", "4", "5", "x"};
    const vt::SectionOutcome outcomes[] = {vt::SectionOutcome::Skipped, vt::SectionOutcome::Applied,
                                           vt::SectionOutcome::Skipped, vt::SectionOutcome::Skipped,
                                           vt::SectionOutcome::Failed, vt::SectionOutcome::Skipped};
    size_t i = 0;
    for (const vt::CSectionPlan& plan : plans) {
        EXPECT_EQ(reasons[i], plans.SkipReasonOf(i)) << i;
        EXPECT_EQ(reasons[i] == vt::CSectionPlans::npos, plans.Whole(i) != nullptr) << i;
        EXPECT_EQ(names[i], plan.section) << i;
        EXPECT_EQ(names[i], plans.Name(i)) << i;
        EXPECT_EQ(outcomes[i], plan.Outcome()) << i;
        EXPECT_EQ(outcomes[i], plans.At(i).Outcome()) << i;
        ++i;
    }
    EXPECT_EQ(6u, i);
    EXPECT_EQ("why b", plans.At(2).whySkipped);
    EXPECT_EQ(2u, plans.At(1).files.size());
}

TEST(SectionPlansTest, AChangeThroughTheWalkReachesAPlanKeptWholeOnly)
{
    vt::CSectionPlans plans(std::vector<vt::CSectionPlan>{Skipped("1", "why"), Applies("2")});
    // The first plan is held by its reason alone, so this assignment leaves "why" in place; the
    // second is held itself and ends up empty.
    for (vt::CSectionPlan& plan : plans)
        plan = vt::CSectionPlan();  // as the run lets a plan go once carried out
    EXPECT_TRUE(plans.Whole(1)->section.empty());
    EXPECT_EQ("why", plans.At(0).whySkipped);
}

} // namespace

namespace {

// A section that applies, writing each target in turn (item "i<n>"); a target
// given as "!…" is a file known to fail.
vt::CSectionPlan Writes(const std::string& name, const std::vector<std::string>& targets)
{
    vt::CSectionPlan plan;
    plan.section = name;
    plan.applies = true;
    plan.destinationFound = true;
    for (size_t i = 0; i < targets.size(); ++i) {
        vt::CFilePlan file;
        file.item = "i" + std::to_string(i + 1);
        const bool fails = !targets[i].empty() && targets[i][0] == '!';
        file.target = fails ? targets[i].substr(1) : targets[i];
        if (fails)
            file.problem = vt::FileProblem::SourceMissing;
        plan.files.push_back(file);
    }
    return plan;
}

// Which file a later one of the run replaces again: every file but the last
// onto a target, by any spelling of it, among the files that will be tried.
TEST(ReplacedAgainTest, EveryFileButTheLastOntoATargetIsReplacedAgain)
{
    const std::string a = "C:\\Program Files\\Vantrel\\f01.dll";
    const std::string b = "C:\\Program Files\\Vantrel\\f02.dll";
    vt::CSectionPlans plans;
    plans.Add(Writes("1", {a, b}));
    plans.Add(Skipped("2", "not this Windows"));
    plans.Add(Writes("3", {"c:\\program files\\VANTREL\\F01.DLL", "C:\\Program Files\\Vantrel\\f03.dll"}));
    plans.Add(Writes("4", {b, b, "!" + a}));
    vt::CSectionPlan notFound = Writes("5", {a});
    notFound.destinationFound = false;
    plans.Add(notFound);

    vt::MarkReplacedAgain(plans, vt::CCharRules());
    auto by = [&](size_t section, size_t file) { return plans.Whole(section)->files[file].replacedBy; };
    EXPECT_EQ("[3] \"i1\"", by(0, 0));  // the same file, spelt otherwise
    EXPECT_EQ("[4] \"i2\"", by(0, 1));  // the last of three writes
    EXPECT_EQ("", by(2, 0));          // a later file that fails is no write
    EXPECT_EQ("", by(2, 1));
    EXPECT_EQ("[4] \"i2\"", by(3, 0));  // within one section
    EXPECT_EQ("", by(3, 1));
    EXPECT_EQ("", by(3, 2));
    EXPECT_EQ("", by(4, 0));
}

} // namespace
