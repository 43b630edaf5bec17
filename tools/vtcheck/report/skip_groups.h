// Sections skipped for one reason, told together: a control file with a
// section for each model and system a tool knows of skips thousands on any one
// machine, and a list of them one by one would hide the few that apply.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tools/vtcheck/report/report.h"

namespace vtcheck {

// Up to this many skipped sections are told one by one, each in its place.
constexpr size_t kSkippedListedOneByOne = 24;

// A run of section numbers, first to last.
using CSectionRange = std::pair<size_t, size_t>;

struct CSkipGroup {
    std::string why;
    size_t count = 0;  // the sections skipped for it
    // The sections, as runs of consecutive numbers in order: the first
    // maxRanges of them, and how many there are in all.
    std::vector<CSectionRange> ranges;
    size_t rangeCount = 0;
};

// Whether the skipped sections are told as groups: there are more than a
// screenful of them, and listAll (Vtcheck --all) does not ask for each.
bool GroupsSkipped(const CCheckReport& report, bool listAll);

// The groups, in the order each reason first skips a section.
std::vector<CSkipGroup> SkipGroups(const CCheckReport& report, size_t maxRanges);

// "[1]-[6], [8]" for the ranges, "…and N more" when there were more than shown.
std::string RangesText(const CSkipGroup& group);

} // namespace vtcheck
