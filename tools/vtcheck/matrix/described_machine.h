// A machine of the matrix as a plan reads it: described in memory, but for
// the update folder, which is read as it is.
// - The Windows folder and the system folder of its kind of Windows are there,
//   and the product's folder where a product is installed.
// - Every folder a destination names is there, and holds none of the update's
//   files: what the product holds on a machine is not known.
// - A registry value a destination reads is there, and names a folder of its
//   own: what it names is known only on the machine.
// - Nothing else is there, and no work is pending for the restart.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/machine_reads.h"
#include "platform/mbcs.h"

namespace vtcheck {

// The folder a described registry value names comes under this one.
extern const char kDescribedRegistryFolder[];

// What a cell assumes of its machine, in words for the reader of the matrix,
// in lines that fit a terminal.
extern const char kDescribedMachineNote[];

class CDescribedMachine final : public vt::IMachineReads {
public:
    // productFolder: empty where no product is installed.
    CDescribedMachine(const std::string& updateFolder, const vt::CCharRules& rules,
                      const std::string& windowsFolder, const std::string& systemFolder,
                      const std::string& productFolder);

    std::string WindowsFolder() const override { return m_windows; }
    std::string SystemFolder() const override { return m_system; }
    vt::RegistryAnswer ReadRegistryText(HKEY root, const std::string& subkey,
                                        const std::string& value, size_t size,
                                        std::string& text) const override;
    bool ListFolder(const std::string& folder,
                    const std::function<void(const char*, const vt::CDiskEntry&)>& found)
        const override;
    vt::CDiskEntry ReadEntry(const std::string& path) const override;

private:
    bool InUpdateFolder(const std::string& path) const;
    // The folder is there, and so is every folder above it.
    void Folder(const std::string& folder) const;

    std::string m_updateFolder;
    vt::CCharRules m_rules;
    std::string m_windows;
    std::string m_system;
    // The folders there, folded; a destination's is added as it is listed.
    mutable std::set<std::string> m_folders;
    // Each registry value read, folded, and the folder it names.
    mutable std::map<std::string, std::string> m_registry;
};

} // namespace vtcheck
