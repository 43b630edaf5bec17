// A file's problem and what became of it, in words: the one place the run
// record and Vtcheck take them from, so that a verdict before shipping and the
// record after the run read alike.
#pragma once

#include <string>
#include <vector>

#include "common/text_lines.h"
#include "engine/decide/plan.h"
#include "engine/decide/run_decision.h"
#include "engine/decide/section_result.h"
#include "engine/decide/space_cost.h"

namespace vt {

// Why a file fails before anything is done for it, without its particulars;
// empty for FileProblem::None.
const char* FileProblemText(FileProblem problem);

// The file's problem, after "problem: ": with the work pending for the restart
// that names the target, when that is the problem.
std::string FileProblemText(const CFilePlan& file);

// The step a file failed at, after "failed at "; empty for the values that
// are no step (None, and the reasons a file is never tried).
const char* FailedStepText(FailedStep step);

// What a folder of FolderState::CannotBeMade is, after its name.
const char* FolderCannotBeMadeText();

// Why a section that applies cannot succeed, in words: a value cut by its
// buffer, a destination not found (and why), or its first file that cannot be
// tried or whose folder cannot be made. Empty when nothing known stops it.
std::string SectionProblemText(const CSectionPlan& plan);

// What became of one file, after "outcome: ".
std::string FileOutcomeText(const CFilePlan& plan, const CFileResult& result);

// Why a run copied nothing, after "nothing changed: "; empty for RunStop::None.
std::string RunStopText(RunStop stop, const std::vector<CVolumeCost>& volumes);

// What a failed run took back, after "nothing changed: "; empty when it took
// back nothing.
std::string RunUndoneText(const CRunResult& run);
// What a run that was taken back comes to, in the words that lead
// RunUndoneText: "nothing changed", or, when a target could not be put back,
// that the product is whole again only after the next restart, or not whole.
std::string RunUndoneLead(const CRunResult& run);

// One volume the run copies to, after its root: what the copies need there and
// what is free, or why the free space is not known.
std::string VolumeCostText(const CVolumeCost& volume);

// "space" and a line for each volume, at level.
void AddSpaceLines(CTextLines& out, int level, const std::vector<CVolumeCost>& volumes);

} // namespace vt
