/*
 * Answers the questions of IMachineReads from the live system, through the Win32 directory,
 * registry and file-search calls. The class holds no data, so one const object serves every caller
 * and each answer is read afresh. Failures come back as values: an empty folder name, a
 * RegistryAnswer, false, or an entry without attributes. ListFolder and ReadEntry both take a
 * file's stamp from search data, which keeps the two comparable.
 */
#include "platform/machine_reads.h"

#include <cstring>

#include "platform/handles.h"
#include "platform/registry.h"

namespace vt {

namespace {

constexpr size_t kFolderSize = 4095;

class CRealMachine final : public IMachineReads {
public:
    std::string WindowsFolder() const override
    {
        char buffer[kFolderSize];
        // On success n is the length without the ending zero; when the buffer is too small it is
        // the size needed, so n >= sizeof buffer means nothing usable was written. A failure gives
        // 0 and so an empty string.
        const UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
        return n < sizeof buffer ? std::string(buffer, n) : std::string();
    }

    std::string SystemFolder() const override
    {
        char buffer[kFolderSize];
        const UINT n = GetSystemDirectoryA(buffer, sizeof buffer);
        return n < sizeof buffer ? std::string(buffer, n) : std::string();
    }

    RegistryAnswer ReadRegistryText(HKEY root, const std::string& subkey,
                                    const std::string& value, size_t size,
                                    std::string& text) const override
    {
        // Cleared first, so that every answer but Found leaves text empty.
        text.clear();
        CRegKey key = OpenRegKey(root, subkey.c_str(), KEY_READ);
        if (!key)
            return RegistryAnswer::NoKey;
        // The size is narrowed to a DWORD below; a larger one would be cut silently.
        if (size == 0 || size > MAXDWORD)
            return RegistryAnswer::NoValue;
        std::string buffer(size, '\0');
        if (ReadRegText(key.Get(), value.c_str(), &buffer[0], static_cast<DWORD>(size)) !=
            RegRead::Ok)
            return RegistryAnswer::NoValue;
        // Copies up to the first zero, which drops the unused rest of the buffer.
        text.assign(buffer.c_str());
        return RegistryAnswer::Found;
    }

    bool ListFolder(const std::string& folder,
                    const std::function<void(const char*, const CDiskEntry&)>& found)
        const override
    {
        WIN32_FIND_DATAA data;
        CFindHandle find(FindFirstFileA((folder + "\\*").c_str(), &data));
        if (!find.IsValid())
            return false;
        do {
            CDiskEntry entry;
            entry.attributes = data.dwFileAttributes;
            entry.stamp = StampOfFound(data);
            // The name points into data, which the next FindNextFileA overwrites: found must copy
            // what it keeps. "." and ".." are passed on too where the system lists them.
            found(data.cFileName, entry);
        } while (FindNextFileA(find.Get(), &data) != FALSE);
        return true;
    }

    // With calls Windows 95 has: it has no GetFileAttributesExA. The search
    // runs only for a name that is there and is no folder, and a name with a
    // wildcard is never there for GetFileAttributesA, so the search cannot
    // match another file.
    CDiskEntry ReadEntry(const std::string& path) const override
    {
        CDiskEntry entry;
        entry.attributes = GetFileAttributesA(path.c_str());
        if (entry.attributes == INVALID_FILE_ATTRIBUTES ||
            (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return entry;
        WIN32_FIND_DATAA data;
        CFindHandle find(FindFirstFileA(path.c_str(), &data));
        if (find.IsValid())
            entry.stamp = StampOfFound(data);
        // If the search fails, the attributes still stand and the stamp keeps its default.
        return entry;
    }
};

} // namespace

const IMachineReads& RealMachine()
{
    // Made on the first call and kept until the process ends, so callers may hold the reference.
    static const CRealMachine machine;
    return machine;
}

} // namespace vt
