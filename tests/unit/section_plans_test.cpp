/*
 * Checks that a list of plans can hold a skipped section as no more than an index into shared
 * reason texts and still give its plan back. The first test adds six plans and holds the index,
 * Whole, Name, At and the iterator against one another for each place. The second assigns through
 * the iterator and looks at what reached the stored plans.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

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
