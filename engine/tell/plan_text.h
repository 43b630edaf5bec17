// The machine and each entry section's plan in words, one fact a line: what
// Vtcheck prints before an update ships and what the run record keeps after it
// ran, so that the verdict and the record read alike.
#pragma once

#include "common/text_lines.h"
#include "engine/decide/plan.h"
#include "engine/decide/section_result.h"
#include "engine/machine/machine_description.h"

namespace vt {

// The way a file is replaced, in words.
const char* MechanismText(ReplaceMechanism mechanism);

// "machine" and below it the Windows version, the product and the devices.
void AddMachineText(CTextLines& out, const CMachineDescription& machine);

// A section as planned: ends with "would succeed" or "would fail", as
// outcome, what the run decides of it, says.
void AddSectionText(CTextLines& out, const CSectionPlan& plan, SectionOutcome outcome);
inline void AddSectionText(CTextLines& out, const CSectionPlan& plan)
{
    AddSectionText(out, plan, plan.Outcome());
}

// A section as carried out: the plan's lines, each file's outcome (with the
// system's error code and text when a step failed), and "applied" or "failed".
void AddSectionRecord(CTextLines& out, const CSectionPlan& plan, const CSectionResult& result);

// How a file's source stands against [Hashes], after "hash: ".
std::string SourceHashText(const CSourceHash& hash);

} // namespace vt
