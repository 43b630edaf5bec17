// The files this updater makes beside targets (staging copies, kept copies of
// what targets held), claimed in a list in the Windows folder (common/staging_claims.h
// gives the line's form). A later run removes those that no restart will use
// any more, and only when the file still answers to its claim: a product may
// ship a file called 0_help.txt, and anyone may edit the list.
#pragma once

#include <string>
#include <vector>

#include "common/staging_claims.h"
#include "engine/decide/sweep_plan.h"
#include "engine/run_context.h"
#include "platform/system_error.h"

namespace vt {

class CStagingList {
public:
    explicit CStagingList(const CRunContext& context);

    // Claims files before they are made, so that a run stopped between the two
    // leaves a line for a file that is not there (which the next sweep drops),
    // never a file that is not listed. A list that cannot be written (no
    // Windows folder, a full disk, no right to write) fails with the system's
    // code, and the files are then not made at all.
    CSysResult Add(const std::vector<CStagingClaim>& claims) const;

    // Withdraws the claims of paths: their copies were put in place or removed.
    // A failure leaves lines that the next sweep drops, the files being gone.
    void Withdraw(const std::vector<std::string>& paths) const;

    // The paths of the claims no line withdrew.
    std::vector<std::string> Read(const CCharRules& rules) const;

    // Keeps only claims; an empty list removes the file.
    [[nodiscard]] bool Rewrite(const std::vector<CStagingClaim>& claims) const;

    const std::string& File() const { return m_file; }

private:
    std::string m_file;  // empty: no Windows folder, nothing can be listed
};

// Carries out a sweep's plan: removes the files it names, and writes the list
// anew with the claims it keeps and those whose file could not be removed.
void CarryOutSweep(const CSweepPlan& plan, const CRunContext& context);

// Plans the sweep of this machine's list and carries it out.
void SweepStagingLeftovers(const CRunContext& context);

} // namespace vt
