// Deciding an entry section before anything is done: the checks, then for a
// section that applies its destination and a plan for each file.
#pragma once

#include <memory>
#include <string>

#include "common/control_reader.h"
#include "engine/control/entry_section.h"
#include "engine/decide/checks.h"
#include "engine/decide/disk_view.h"
#include "engine/decide/plan.h"
#include "engine/machine/machine_facts.h"
#include "engine/run_context.h"

namespace vt {

// The first list of the section that was cut by its buffer, in words; empty when
// every value was read whole. Such a section fails wherever it runs.
std::string FindCutValue(const CEntrySection& entry);

struct CPendingRestart;

// The work pending for the next restart, as the files' plans see it.
std::shared_ptr<const CPendingRestart> ReadPendingRestart(const CRunContext& context);
// A machine described in memory has no work pending for its restart.
std::shared_ptr<const CPendingRestart> NoPendingRestart(const CCharRules& rules);

// Plans the entry sections of one run in their order. Every copy of the run is
// made before the first target is replaced, so each section is planned on the
// disk as the sections before it will leave it: a name one of them takes is
// not taken again, and a target one of them makes is there for the next.
class CRunPlanner {
public:
    CRunPlanner(const CRunContext& context, const CMachineFacts& machine);
    // For a diagnosis that plans many sections each on its own, with nothing
    // changing the disk meanwhile: the disk as it is now and the restart's
    // pending work are read once for all of them.
    CRunPlanner(const CRunContext& context, const CMachineFacts& machine,
                std::shared_ptr<CDiskNow> now, std::shared_ptr<const CPendingRestart> restart);
    ~CRunPlanner();
    CRunPlanner(const CRunPlanner&) = delete;
    CRunPlanner& operator=(const CRunPlanner&) = delete;

    CSectionPlan Plan(const CEntrySection& entry, const CControlReader& control);
    // The same, with the checks' verdict on this machine made already (a
    // diagnosis of many machines makes each once for all that share it).
    CSectionPlan Plan(const CEntrySection& entry, const CControlReader& control,
                      const CCheckVerdict& verdict);

    // The destination and the files, as they are when the section applies; a
    // diagnosis plans sections that do not apply here this way too.
    void PlanActions(CSectionPlan& plan, const CControlReader& control);

private:
    const CRunContext& m_context;
    const CMachineFacts& m_machine;
    CDiskView m_disk;
    // The work pending for the next restart, read when a first section applies.
    std::shared_ptr<const CPendingRestart> m_restart;
};

// One section planned on its own, on the disk as it is.
CSectionPlan PlanSection(const CEntrySection& entry, const CControlReader& control,
                         const CRunContext& context, const CMachineFacts& machine);

} // namespace vt
