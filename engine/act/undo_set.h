// The undo set of a run, carried out as its plan decided: its record written
// before the first target changes, the kept files made by the replacements
// themselves (engine/act/replace_files.cpp), the record marked kept once the
// run is through, and everything of it removed again when the run fails.
#pragma once

#include <string>
#include <vector>

#include "engine/decide/plan.h"
#include "engine/decide/undo_keep.h"
#include "engine/run_context.h"
#include "platform/system_error.h"

namespace vt {

// The set's folders made (VtUndo hidden; made receives those that were not
// there) and its record written "making", before the run makes any folder or
// copy of its own: each file's old content hashed from its target as it is
// now, the new one from its source (or taken from [Hashes], which its staging
// copy is checked against). files are every file of the run that is tried. A
// failure leaves nothing of the set but the folders in made, for DropKeptSet.
// A set that continues a stopped run's keeps that run's record: only its
// folders are made.
[[nodiscard]] CSysResult BeginKeptSet(const CKeptSetPlan& set,
                                      const std::vector<const CFilePlan*>& files,
                                      const CRunContext& context, std::vector<std::string>& made);

// The run is through: its record says "kept". A record that cannot be written
// again stays "making", which taking the update back reads alike; where no
// file can be moved over another (95, 98, Me), the record is not written
// again at all, since the old one would have to go first.
void FinishKeptSet(const CKeptSetPlan& set, const CRunContext& context);

// The run failed and was put back: keptFiles (the set's files the run made that
// no target needs back: never what a target held that waits for the restart
// to put it back), the set's record, and the folders the run made (folders),
// once empty, go; the record of a set that continues a stopped run's stays.
void DropKeptSet(const CKeptSetPlan& set, const std::vector<std::string>& keptFiles,
                 const std::vector<std::string>& folders);

} // namespace vt
