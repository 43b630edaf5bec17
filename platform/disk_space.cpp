#include "platform/disk_space.h"

#include "platform/system_function.h"

namespace vt {

namespace {

using GetDiskFreeSpaceExFn = BOOL(WINAPI*)(const char*, ULARGE_INTEGER*, ULARGE_INTEGER*,
                                           ULARGE_INTEGER*);
using GetVolumePathNameFn = BOOL(WINAPI*)(const char*, char*, DWORD);

// What the old call can say at most: 2 GB less a cluster or so. Above this
// the volume may hold any amount.
constexpr ULONGLONG kOldCallCap = 2000000000ULL;

constexpr DWORD kRootSize = MAX_PATH;

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// "\\server\share\" of a UNC path: the share is the volume.
std::string UncRoot(const std::string& path)
{
    size_t at = path.find_first_of("\\/", 2);
    if (at == std::string::npos)
        return std::string();
    at = path.find_first_of("\\/", at + 1);
    return (at == std::string::npos ? path : path.substr(0, at)) + "\\";
}

} // namespace

std::string VolumeRoot(const std::string& path)
{
    // A folder mounted inside another volume (Windows 2000 on) is a volume of its own.
    if (const auto getVolumePath = Kernel32Function<GetVolumePathNameFn>("GetVolumePathNameA")) {
        char root[kRootSize];
        if (!path.empty() && getVolumePath(path.c_str(), root, kRootSize) != FALSE &&
            root[0] != '\0')
            return root;
    }
    if (path.size() >= 2 && path[1] == ':')
        return path.substr(0, 2) + "\\";
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
        return UncRoot(path);
    return std::string();
}

bool ReadVolumeSpace(const std::string& root, CVolumeSpace& space, DWORD* error)
{
    space = CVolumeSpace();
    const char* name = root.empty() ? nullptr : root.c_str();
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    DWORD totalClusters = 0;
    const bool old = GetDiskFreeSpaceA(name, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                                       &totalClusters) != FALSE;
    const DWORD oldError = old ? 0 : GetLastError();
    if (old)
        space.clusterBytes = sectorsPerCluster * bytesPerSector;
    // Windows 95 before its second release has only the old call.
    if (const auto getFreeEx = Kernel32Function<GetDiskFreeSpaceExFn>("GetDiskFreeSpaceExA")) {
        ULARGE_INTEGER available{};
        ULARGE_INTEGER total{};
        ULARGE_INTEGER totalFree{};
        if (getFreeEx(name, &available, &total, &totalFree) != FALSE) {
            space.freeBytes = available.QuadPart;
            return true;
        }
        if (error != nullptr)
            *error = GetLastError();
        return false;
    }
    if (!old) {
        if (error != nullptr)
            *error = oldError;
        return false;
    }
    space.freeBytes = static_cast<ULONGLONG>(freeClusters) * space.clusterBytes;
    space.capped = space.freeBytes >= kOldCallCap;
    return true;
}

bool IsRemoteVolume(const std::string& root)
{
    if (root.size() >= 2 && IsSeparator(root[0]) && IsSeparator(root[1]))
        return true;
    return !root.empty() && GetDriveTypeA(root.c_str()) == DRIVE_REMOTE;
}

std::string VolumeFileSystem(const std::string& root)
{
    char name[kRootSize] = {};
    if (root.empty() || GetVolumeInformationA(root.c_str(), nullptr, 0, nullptr, nullptr,
                                              nullptr, name, sizeof name) == FALSE)
        return std::string();
    return name;
}

} // namespace vt
