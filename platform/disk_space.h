// How much room a volume has for the caller, asked the way each Windows can
// answer.
#pragma once

#include <windows.h>

#include <string>

namespace vt {

struct CVolumeSpace {
    // Free bytes this caller may use (quotas counted where the system has them).
    ULONGLONG freeBytes = 0;
    // The allocation unit: every file takes a whole number of them. 0 when unknown.
    DWORD clusterBytes = 0;
    // Only the old call answered, and it says at most 2 GB whatever the volume
    // holds: freeBytes at that cap means "at least this much".
    bool capped = false;
};

// The root of the volume path lies on ("C:\", "\\server\share\"); empty when the
// path names none (a relative path: the current drive's).
std::string VolumeRoot(const std::string& path);

// The volume's free space; false with the system's code in *error when it
// cannot be read.
bool ReadVolumeSpace(const std::string& root, CVolumeSpace& space, DWORD* error);

// The volume at root is reached over the network (a share, a mapped drive):
// what is kept there is not the machine's own.
bool IsRemoteVolume(const std::string& root);

// The name of the volume's file system ("NTFS", "FAT32"); empty when it cannot be read.
std::string VolumeFileSystem(const std::string& root);

} // namespace vt
