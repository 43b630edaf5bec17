#include "engine/decide/source_hashes.h"

namespace vt {

namespace {

// What list says of file, before its source is read; false when the source is
// to be read and compared.
bool ApplyListing(CFilePlan& file, const CHashList& list)
{
    CSourceHash& hash = file.hash;
    hash = CSourceHash();
    if (!list.Active())
        return false;
    const CListedHash* listed = list.Find(file.item);
    if (listed == nullptr) {
        hash.status = HashStatus::NotListed;
        if (list.Required())
            file.problem = FileProblem::HashMissing;
        return false;
    }
    hash.listed = listed->text;
    if (listed->conflicting) {
        hash.status = HashStatus::Conflicting;
        return false;
    }
    if (!listed->wellFormed) {
        hash.status = HashStatus::Malformed;
        return false;
    }
    hash.expected = listed->digest;
    return true;
}

void Compare(CFilePlan& file, const CSourceHashes::CHashed& hashed)
{
    CSourceHash& hash = file.hash;
    if (!hashed.read) {
        hash.status = HashStatus::Unreadable;
        hash.error = hashed.error;
        return;
    }
    hash.actual = hashed.digest;
    hash.status = hashed.digest == hash.expected ? HashStatus::Matches : HashStatus::Mismatch;
}

} // namespace

const CSourceHashes::CHashed& CSourceHashes::Hash(const std::string& path)
{
    const std::string key = m_rules.FoldAsciiUpper(path);
    const auto found = m_hashes.find(key);
    if (found != m_hashes.end())
        return found->second;
    CHashed hashed;
    hashed.read = HashFileSha256(path.c_str(), &hashed.digest, &hashed.error);
    return m_hashes.emplace(key, hashed).first->second;
}

const CSourceHashes::CHashed* CSourceHashes::Find(const std::string& path) const
{
    const auto found = m_hashes.find(m_rules.FoldAsciiUpper(path));
    return found == m_hashes.end() ? nullptr : &found->second;
}

bool CheckSectionSources(CSectionPlan& plan, const CHashList& list, CSourceHashes& hashes,
                         HashRead read)
{
    if (!plan.FilesWillBeTried())
        return true;
    bool ok = true;
    for (CFilePlan& file : plan.files) {
        if (!file.WillBeTried())
            continue;
        if (ApplyListing(file, list)) {
            if (read == HashRead::Sources)
                Compare(file, hashes.Hash(file.source));
            else
                file.hash.status = HashStatus::Listed;
        }
        if (file.hash.Failed()) {
            file.problem = FileProblem::HashFailed;
            ok = false;
        }
    }
    return ok;
}

bool CheckSourcesBeforeCopy(CSectionPlans& plans, const CHashList& list,
                            CSourceHashes& hashes, HashRead read)
{
    bool ok = true;
    // A skipped section copies nothing.
    for (size_t i = 0; i < plans.size(); ++i) {
        if (CSectionPlan* plan = plans.Whole(i))
            ok = CheckSectionSources(*plan, list, hashes, read) && ok;
    }
    return ok;
}

} // namespace vt
