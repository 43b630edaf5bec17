// Vtcheck --undo: what Vtrefresh /undo would do on this machine, as the run's
// own undo plan has it. The tool tells the plan; it decides nothing of its own.
#pragma once

#include <windows.h>

#include <string>

#include "engine/decide/undo_plan.h"
#include "engine/run_context.h"

namespace vtcheck {

struct CUndoReport {
    std::string controlFile;
    bool readable = false;  // the control file could be opened: plan is its undo's
    std::string error;      // why it could not
    vt::CUndoPlan plan;

    // 0 the update would be taken back, 1 nothing is kept to take back, 2 the
    // undo would stop (or the control file cannot be read).
    [[nodiscard]] int ExitCode() const;
};

// The undo of context's control file, planned by the library.
CUndoReport BuildUndoReport(const vt::CRunContext& context);

// One fact a line, as the rest of Vtcheck's text (docs/vtcheck.md, What /undo would do).
std::string RenderUndoText(const CUndoReport& report);

// The same as one JSON object; texts decoded from codePage.
std::string RenderUndoJson(const CUndoReport& report, UINT codePage);

} // namespace vtcheck
