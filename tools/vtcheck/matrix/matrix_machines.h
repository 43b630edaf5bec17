// The rows of the matrix: each kind of Windows the checks tell apart, and the
// machine each column stands for, described in memory.
#pragma once

#include <string>
#include <vector>

#include "engine/machine/machine_facts.h"
#include "platform/fs_redirection.h"
#include "tools/vtcheck/matrix/matrix.h"

namespace vtcheck {

// 95, 98, Me, NT 4.0, 2000, XP, then the NT-family systems only ALL names;
// with wow64Apart, those again as 64-bit Windows, where a 32-bit run finds the
// system folder redirected.
std::vector<CMachineKind> MachineKinds(bool wow64Apart);

// The folders of a described 64-bit Windows, as a 32-bit run sees them.
vt::CFsRedirection DescribedWow64();

// The folders of a described kind of Windows, as a 32-bit run sees them
// (redirection active on 64-bit Windows only), and its system folder.
vt::CFsRedirection DescribedRedirection(const CMachineKind& kind);
std::string DescribedSystemFolder(const CMachineKind& kind);

// The product's folder a described product registers.
extern const char kDescribedProductFolder[];

// The registry of a machine with that product installed, as the run reads it.
vt::CMachineFacts DescribeProduct(const CProductState& state);

} // namespace vtcheck
