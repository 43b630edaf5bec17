// Checking the files an update will copy against [Hashes] before the first
// target changes: one damaged file anywhere and nothing is replaced, so that a
// damaged update never leaves a product half old, half new.
#pragma once

#include <windows.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/control/hash_list.h"
#include "engine/decide/plan.h"
#include "engine/decide/section_plans.h"
#include "platform/mbcs.h"
#include "platform/sha256.h"

namespace vt {

// The hash of each source read during a run: a source that several sections
// copy is read once.
class CSourceHashes {
public:
    struct CHashed {
        bool read = false;
        Sha256Digest digest{};
        DWORD error = 0;  // why it could not be read
    };

    explicit CSourceHashes(const CCharRules& rules) : m_rules(rules) {}

    // The hash of path, read now unless it was read before.
    const CHashed& Hash(const std::string& path);
    // The hash of path when it was read before; null otherwise.
    const CHashed* Find(const std::string& path) const;
    // How many files were read: each source at most once.
    size_t ReadCount() const { return m_hashes.size(); }

private:
    CCharRules m_rules;
    // Path with its ASCII letters folded → its hash.
    std::unordered_map<std::string, CHashed> m_hashes;
};

// What is read to check a file against its hash: its source (Vtcheck, the
// matrix, --detect, which make no copy), or nothing before the copy, whose
// staging copy the run checks (every copy is made and checked before the
// first target changes, so a damaged source still changes nothing).
enum class HashRead { Sources, StagingCopies };

// Checks every file of plan that will be tried against list, hashing each
// source not read before where read says so. A file without a hash where
// hashes are required gets a problem; so does one whose check fails. False
// when a check failed: then nothing of the run may be copied.
bool CheckSectionSources(CSectionPlan& plan, const CHashList& list, CSourceHashes& hashes,
                         HashRead read = HashRead::Sources);

// The same for every plan of a run, before its first copy.
bool CheckSourcesBeforeCopy(CSectionPlans& plans, const CHashList& list,
                            CSourceHashes& hashes, HashRead read = HashRead::Sources);

} // namespace vt
