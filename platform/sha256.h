// SHA-256 of our own: Windows 95's crypto API has no such hash, and an update
// must be able to tell a damaged source file from the one its author hashed.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vt {

constexpr size_t kSha256DigestSize = 32;
// Hex text of a digest: 64 digits and the terminating zero.
constexpr size_t kSha256HexSize = 2 * kSha256DigestSize + 1;

using Sha256Digest = std::array<unsigned char, kSha256DigestSize>;

// A streaming hasher: Update any number of times, with pieces of any size, then
// Final. Final leaves the hasher ready for a new message.
class CSha256 {
public:
    CSha256() { Init(); }

    void Init();
    void Update(const void* data, size_t size);
    Sha256Digest Final();

private:
    static constexpr size_t kBlockSize = 64;

    void CompressBlocks(const unsigned char* blocks, size_t count);

    uint32_t m_state[8];
    // Counted in 64 bits whatever the processor: a 32-bit count of bits would
    // wrap at 512 MiB, and a large file would then get a wrong hash.
    uint64_t m_length = 0;
    unsigned char m_pending[kBlockSize];
    size_t m_pendingSize = 0;
};

// The digest as 64 lower-case hex digits. False, with dst empty (when it has room
// for that), when dstSize is below kSha256HexSize.
bool FormatSha256Hex(const Sha256Digest& digest, char* dst, size_t dstSize);

// The digest as 64 lower-case hex digits.
std::string Sha256Hex(const Sha256Digest& digest);

// Reads exactly 64 hex digits of either case and nothing else (no blank, no sign,
// no prefix). False, with digest untouched, for any other text or a null one.
bool ParseSha256Hex(const char* text, Sha256Digest* digest);

// The hash of a whole file's contents, read with others allowed to read it too.
// False, with the system's error code in *error, when the file cannot be opened
// (absent, a folder, held by another without sharing) or read.
bool HashFileSha256(const char* path, Sha256Digest* digest, DWORD* error);

} // namespace vt
