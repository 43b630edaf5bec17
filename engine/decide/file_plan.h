// Planning one file of a section: its paths, how it will be put in place, and
// the free names it takes, on the disk the files before it will leave.
#pragma once

#include <string>
#include <vector>

#include "engine/decide/disk_view.h"
#include "engine/decide/plan.h"
#include "engine/decide/sweep_plan.h"
#include "engine/run_context.h"
#include "platform/file_set.h"

namespace vt {

// What the next restart is to do, as far as a target's plan cares: the
// staging copies an earlier run left for it to move (PendingStagingCopies),
// and every file its pending work moves or deletes. A target among either
// fails: replaced, the restart would carry the wrong file over a target, or
// take the new one away.
struct CPendingRestart {
    CFileSet copies;
    CPendingSources sources;
    // The moves onto a file whose source is no copy of this updater's (another
    // installer's work); this updater's own are superseded by a later run.
    CPendingSources foreignOnto;
};

// One item of the File list into destination. disk holds what the items planned
// before it will have done, and receives what this one will do. restart, unless
// null, is the work pending for the next restart.
CFilePlan PlanFile(const std::string& item, const std::string& destination,
                   const CRunContext& context, CDiskView& disk,
                   const CPendingRestart* restart = nullptr);

// How a copy takes its target's place on this platform: at once, or, when it
// waits, at the next restart (a [Rename] line needs a target that is there).
ReplaceMechanism ChooseMechanism(bool ntPlatform, bool waits, bool targetFound);

// The free names beside plan's target that its copies take: the staging copy's
// and, for a target replaced now that is there, the kept copy's, by the way its
// mechanism allows (plan.keptBy). False, with plan.problem NoStagingName, when
// no name is free.
bool NameCopies(CFilePlan& plan, const std::string& base, CDiskView& disk,
                const CCharRules& rules);

// What carrying out the plan will leave on the disk when it succeeds. Every
// copy of the run is made before the first target is replaced, and what a
// replaced target held is kept until the run ends: the names of both stay
// taken for the whole run, so no later file of it picks one again.
void RecordEffects(const CFilePlan& plan, CDiskView& disk);

// The name a File item keeps in its destination: what follows its last '\\'.
std::string ItemBaseName(const std::string& item, const CCharRules& rules);

// A name no file may be planned under: '*' or '?' in it.
bool HasWildcard(const std::string& base);

// The item's source in the update folder; false when that path would be longer
// than 259 characters (it would name another file).
bool ItemSourcePath(const std::string& item, const CRunContext& context, std::string& path);

// The target of item in destination; empty when it would be longer than 259
// characters.
std::string TargetOf(const std::string& item, const std::string& destination,
                     const CCharRules& rules);

// The first of folder\0_base ... folder\1023_base that is free and is not
// alsoTaken (a name the same file takes); false when none is, or the name would
// be longer than 259 characters.
bool GetStagingName(const std::string& folder, const std::string& base, CDiskView& disk,
                    std::string& name, const std::string& alsoTaken = std::string());

} // namespace vt
