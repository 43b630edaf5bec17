/*
 * Passes registry reads on to the machine beneath and keeps the first answer to each distinct one.
 */
#include "tools/vtcheck/detection/recorded_reads.h"

namespace vtcheck {

vt::RegistryAnswer CRecordedReads::ReadRegistryText(HKEY root, const std::string& subkey,
                                                    const std::string& value, size_t size,
                                                    std::string& text) const
{
    const vt::RegistryAnswer answer = m_machine.ReadRegistryText(root, subkey, value, size, text);
    for (const CRegistryRead& read : m_registry) {
        // The same value read again, as a section referred to is: one fact.
        if (read.root == root && read.subkey == subkey && read.value == value && read.size == size)
            return answer;
    }
    // The size belongs to the fact, as a value too long for one buffer may fit another. Text is
    // kept only when Found.
    m_registry.push_back(CRegistryRead{root, subkey, value, size, answer,
                                       answer == vt::RegistryAnswer::Found ? text : std::string()});
    return answer;
}

} // namespace vtcheck
