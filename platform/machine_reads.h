// What a plan reads of the machine it is made for, beyond the facts read once:
// the system's folders a destination names, a registry value a destination
// reads, and the disk. The run plans on the real machine; a diagnosis of every
// machine at once plans on machines described in memory, through the same
// questions, so that neither can answer one the other does not.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "platform/files.h"

namespace vt {

// One name on the disk.
struct CDiskEntry {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;  // INVALID_FILE_ATTRIBUTES: nothing there
    CFileStamp stamp;  // a file's whole size and last-write time; zeros for a folder
};

enum class RegistryAnswer {
    Found,
    NoKey,    // the key cannot be opened
    NoValue,  // the value is not there, cannot be read, or does not fit
};

class IMachineReads {
public:
    virtual ~IMachineReads() = default;

    // The Windows folder and the system folder as the system names them;
    // empty when it cannot.
    virtual std::string WindowsFolder() const = 0;
    virtual std::string SystemFolder() const = 0;

    // A registry value as text, whatever its type: at most size - 1 characters.
    virtual RegistryAnswer ReadRegistryText(HKEY root, const std::string& subkey,
                                            const std::string& value, size_t size,
                                            std::string& text) const = 0;

    // Every entry of folder, each given to found by its name; false when the
    // folder cannot be listed (it is then asked name by name).
    virtual bool ListFolder(const std::string& folder,
                            const std::function<void(const char* name, const CDiskEntry&)>& found)
        const = 0;
    // The entry at path.
    virtual CDiskEntry ReadEntry(const std::string& path) const = 0;
};

// The machine this process runs on.
const IMachineReads& RealMachine();

} // namespace vt
