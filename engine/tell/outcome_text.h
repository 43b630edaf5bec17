// A file's problem and what became of it, in words: the one place the run
// record and Vtcheck take them from, so that a verdict before shipping and the
// record after the run read alike.
#pragma once

#include <string>

#include "engine/decide/plan.h"
#include "engine/decide/section_result.h"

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

// What became of one file, after "outcome: ".
std::string FileOutcomeText(const CFilePlan& plan, const CFileResult& result);

} // namespace vt
