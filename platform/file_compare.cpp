#include "platform/file_compare.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/handles.h"

namespace vt {

namespace {

constexpr DWORD kBlockSize = 64 * 1024;

// Another program may have the file open for writing (a product that is
// running): reading it is still allowed.
CKernelHandle OpenForReading(const char* path)
{
    return CKernelHandle(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

bool SizeOf(HANDLE file, ULONGLONG& size)
{
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return false;
    size = (static_cast<ULONGLONG>(high) << 32) | low;
    return true;
}

// Fills want bytes of buffer unless the file ends or fails first.
bool ReadBlock(HANDLE file, char* buffer, DWORD want, DWORD& got)
{
    got = 0;
    while (got < want) {
        DWORD read = 0;
        if (!ReadFile(file, buffer + got, want - got, &read, nullptr))
            return false;
        if (read == 0)
            break;
        got += read;
    }
    return true;
}

} // namespace

ContentMatch CompareFileContents(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return ContentMatch::Unreadable;
    const CKernelHandle fileA = OpenForReading(a);
    const CKernelHandle fileB = OpenForReading(b);
    ULONGLONG sizeA = 0;
    ULONGLONG sizeB = 0;
    if (!fileA || !fileB || !SizeOf(fileA.Get(), sizeA) || !SizeOf(fileB.Get(), sizeB))
        return ContentMatch::Unreadable;
    if (sizeA != sizeB)
        return ContentMatch::Differ;
    std::vector<char> blockA(kBlockSize);
    std::vector<char> blockB(kBlockSize);
    for (ULONGLONG left = sizeA; left > 0;) {
        const DWORD want = left < kBlockSize ? static_cast<DWORD>(left) : kBlockSize;
        DWORD gotA = 0;
        DWORD gotB = 0;
        if (!ReadBlock(fileA.Get(), blockA.data(), want, gotA) ||
            !ReadBlock(fileB.Get(), blockB.data(), want, gotB))
            return ContentMatch::Unreadable;
        // A file that shrinks while it is read is not the one that was measured.
        if (gotA != want || gotB != want)
            return ContentMatch::Unreadable;
        if (std::memcmp(blockA.data(), blockB.data(), want) != 0)
            return ContentMatch::Differ;
        left -= want;
    }
    return ContentMatch::Same;
}

} // namespace vt
