// The machine a plan reads, with each registry value it asked for kept: what a
// detection script compares on the machine running it before it answers, so
// that a script answers only by the plan of a machine of the kind it was
// written on. Everything is answered by the machine beneath, unchanged.
#pragma once

#include <string>
#include <vector>

#include "platform/machine_reads.h"

namespace vtcheck {

struct CRegistryRead {
    HKEY root = nullptr;
    std::string subkey;
    std::string value;
    size_t size = 0;  // the buffer's, terminator included
    vt::RegistryAnswer answer = vt::RegistryAnswer::NoKey;
    std::string text;  // when Found
};

class CRecordedReads final : public vt::IMachineReads {
public:
    explicit CRecordedReads(const vt::IMachineReads& machine) : m_machine(machine) {}

    std::string WindowsFolder() const override { return m_machine.WindowsFolder(); }
    std::string SystemFolder() const override { return m_machine.SystemFolder(); }
    vt::RegistryAnswer ReadRegistryText(HKEY root, const std::string& subkey,
                                        const std::string& value, size_t size,
                                        std::string& text) const override;
    bool ListFolder(const std::string& folder,
                    const std::function<void(const char*, const vt::CDiskEntry&)>& found)
        const override
    {
        return m_machine.ListFolder(folder, found);
    }
    vt::CDiskEntry ReadEntry(const std::string& path) const override
    {
        return m_machine.ReadEntry(path);
    }

    // Each value once, in the order first asked for.
    const std::vector<CRegistryRead>& RegistryReads() const { return m_registry; }

private:
    const vt::IMachineReads& m_machine;
    mutable std::vector<CRegistryRead> m_registry;
};

} // namespace vtcheck
