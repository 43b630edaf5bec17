/*
 * Files the verdicts in rows, one row per system and one per product, and hands the row's index
 * back for Applies and Passed. With 5 systems and 40 products that makes 45 rows to stand for 200
 * pairs. Each row follows the order of m_entries, which is held by reference and must outlive this
 * object unchanged.
 */
#include "engine/decide/shared_checks.h"

#include "engine/decide/device_check.h"
#include "engine/decide/os_check.h"
#include "engine/decide/version_check.h"

namespace vt {

size_t CSharedChecks::AddSystem(const CRunContext& system)
{
    std::vector<char> passes;
    passes.reserve(m_entries.size());
    for (const CEntrySection& entry : m_entries)
        passes.push_back(CheckOs(entry, system).passes ? 1 : 0);
    m_os.push_back(std::move(passes));
    return m_os.size() - 1;
}

size_t CSharedChecks::AddProduct(const CRunContext& context, const CMachineFacts& product,
                                 const std::string& versionKey)
{
    std::vector<CCheckVerdict>& versions = m_versions[versionKey];
    // An empty row means a versionKey not met before; a later product of that key takes the stored
    // verdicts, whatever its own facts say.
    if (versions.empty()) {
        versions.reserve(m_entries.size());
        for (const CEntrySection& entry : m_entries)
            versions.push_back(CheckAvailableVersion(entry, context, product));
    }
    std::vector<char> passes(m_entries.size(), 0);
    for (size_t s = 0; s < m_entries.size(); ++s) {
        // The device is checked with the generation the version check found,
        // and only once that check has passed.
        if (!versions[s].passes)
            continue;
        const CCheckVerdict device =
            CheckDevice(m_entries[s], context, product, versions[s].generation);
        passes[s] = device.passes ? 1 : 0;
    }
    m_product.push_back(std::move(passes));
    m_productVersions.push_back(&versions);
    return m_product.size() - 1;
}

// Ask only where Applies holds: passes is set without a look at the tables.
CCheckVerdict CSharedChecks::Passed(size_t product, size_t s) const
{
    CCheckVerdict verdict;
    verdict.passes = true;
    verdict.generation = (*m_productVersions[product])[s].generation;
    return verdict;
}

} // namespace vt
