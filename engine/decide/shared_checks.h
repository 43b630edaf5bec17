// The checks of one control file's sections on many machines at once, for a
// diagnosis that plans every kind of Windows with every installed product: a
// section's OS verdict depends on the system alone, its version and device
// verdicts on the product alone, so each is made once for every machine that
// shares it, and a machine takes those of its system and its product in the
// order the run makes them (CheckEntrySection).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "engine/control/entry_section.h"
#include "engine/decide/checks.h"
#include "engine/machine/machine_facts.h"
#include "engine/run_context.h"

namespace vt {

class CSharedChecks {
public:
    explicit CSharedChecks(const std::vector<CEntrySection>& entries) : m_entries(entries) {}

    // A kind of Windows, as the context's version code and platform give it;
    // its number for Applies.
    size_t AddSystem(const CRunContext& system);
    // An installed product; its number for Applies. Products of one
    // versionKey have one installed version, and differ in their devices only.
    size_t AddProduct(const CRunContext& context, const CMachineFacts& product,
                      const std::string& versionKey);

    // Section s passes all three checks on that system with that product.
    bool Applies(size_t system, size_t product, size_t s) const
    {
        return m_os[system][s] != 0 && m_product[product][s] != 0;
    }
    // Its verdict there, as CheckEntrySection gives it when it applies.
    CCheckVerdict Passed(size_t product, size_t s) const;

private:
    const std::vector<CEntrySection>& m_entries;
    std::vector<std::vector<char>> m_os;       // by system, by section
    std::vector<std::vector<char>> m_product;  // by product, by section: version and device
    // The version verdicts of each versionKey, by section (a map's entries stay
    // where they are), and those of each product.
    std::map<std::string, std::vector<CCheckVerdict>> m_versions;
    std::vector<const std::vector<CCheckVerdict>*> m_productVersions;
};

} // namespace vt
