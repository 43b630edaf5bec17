#include "platform/sha256.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/handles.h"
#include "platform/sha256_constants.h"
#include "platform/sha256_ext.h"

namespace vt {

namespace {

constexpr uint32_t kInitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Read in blocks this large: few calls into the system, and a buffer on the
// heap rather than the stack of whoever asks.
constexpr DWORD kReadBlockSize = 64 * 1024;

inline uint32_t RotateRight(uint32_t x, unsigned n)
{
    return (x >> n) | (x << (32 - n));
}

// Byte by byte, so that a block needs no alignment; the compiler makes one
// load and a byte swap of it.
inline uint32_t LoadBigEndian(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void StoreBigEndian(uint32_t x, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(x >> 24);
    p[1] = static_cast<unsigned char>(x >> 16);
    p[2] = static_cast<unsigned char>(x >> 8);
    p[3] = static_cast<unsigned char>(x);
}

// One round. The eight working variables rotate by name from round to round
// (the caller passes them shifted), so only d and h are written.
inline void Round(uint32_t a, uint32_t b, uint32_t c, uint32_t& d, uint32_t e, uint32_t f,
                  uint32_t g, uint32_t& h, uint32_t constantPlusWord)
{
    const uint32_t sum1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
    const uint32_t choose = g ^ (e & (f ^ g));
    const uint32_t t1 = h + sum1 + choose + constantPlusWord;
    const uint32_t sum0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
    const uint32_t majority = (a & b) | (c & (a | b));
    d += t1;
    h = t1 + sum0 + majority;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

void CSha256::Init()
{
    std::memcpy(m_state, kInitialState, sizeof m_state);
    m_length = 0;
    m_pendingSize = 0;
}

void CSha256::CompressBlocks(const unsigned char* blocks, size_t count)
{
    if (count == 0)
        return;
    if (Sha256ExtensionsPresent()) {
        Sha256CompressWithExtensions(m_state, blocks, count);
        return;
    }
    uint32_t w[64];
    for (; count > 0; --count, blocks += kBlockSize) {
        for (int i = 0; i < 16; ++i)
            w[i] = LoadBigEndian(blocks + 4 * i);
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }

        uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
        uint32_t e = m_state[4], f = m_state[5], g = m_state[6], h = m_state[7];
        for (int i = 0; i < 64; i += 8) {
            Round(a, b, c, d, e, f, g, h, kSha256RoundConstants[i] + w[i]);
            Round(h, a, b, c, d, e, f, g, kSha256RoundConstants[i + 1] + w[i + 1]);
            Round(g, h, a, b, c, d, e, f, kSha256RoundConstants[i + 2] + w[i + 2]);
            Round(f, g, h, a, b, c, d, e, kSha256RoundConstants[i + 3] + w[i + 3]);
            Round(e, f, g, h, a, b, c, d, kSha256RoundConstants[i + 4] + w[i + 4]);
            Round(d, e, f, g, h, a, b, c, kSha256RoundConstants[i + 5] + w[i + 5]);
            Round(c, d, e, f, g, h, a, b, kSha256RoundConstants[i + 6] + w[i + 6]);
            Round(b, c, d, e, f, g, h, a, kSha256RoundConstants[i + 7] + w[i + 7]);
        }
        m_state[0] += a;
        m_state[1] += b;
        m_state[2] += c;
        m_state[3] += d;
        m_state[4] += e;
        m_state[5] += f;
        m_state[6] += g;
        m_state[7] += h;
    }
}

void CSha256::Update(const void* data, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    m_length += size;
    if (m_pendingSize > 0) {
        const size_t take = size < kBlockSize - m_pendingSize ? size : kBlockSize - m_pendingSize;
        std::memcpy(m_pending + m_pendingSize, bytes, take);
        m_pendingSize += take;
        bytes += take;
        size -= take;
        if (m_pendingSize < kBlockSize)
            return;
        CompressBlocks(m_pending, 1);
        m_pendingSize = 0;
    }
    // Whole blocks straight from the caller's buffer, without a copy.
    const size_t whole = size / kBlockSize;
    CompressBlocks(bytes, whole);
    bytes += whole * kBlockSize;
    size -= whole * kBlockSize;
    std::memcpy(m_pending, bytes, size);
    m_pendingSize = size;
}

Sha256Digest CSha256::Final()
{
    const uint64_t bits = m_length * 8;
    // A 1 bit, zeros up to 8 bytes short of a block's end, then the length in
    // bits: one block more when fewer than 9 bytes are left in this one.
    m_pending[m_pendingSize++] = 0x80;
    if (m_pendingSize > kBlockSize - 8) {
        std::memset(m_pending + m_pendingSize, 0, kBlockSize - m_pendingSize);
        CompressBlocks(m_pending, 1);
        m_pendingSize = 0;
    }
    std::memset(m_pending + m_pendingSize, 0, kBlockSize - 8 - m_pendingSize);
    StoreBigEndian(static_cast<uint32_t>(bits >> 32), m_pending + kBlockSize - 8);
    StoreBigEndian(static_cast<uint32_t>(bits), m_pending + kBlockSize - 4);
    CompressBlocks(m_pending, 1);

    Sha256Digest digest;
    for (int i = 0; i < 8; ++i)
        StoreBigEndian(m_state[i], digest.data() + 4 * i);
    Init();
    return digest;
}

bool FormatSha256Hex(const Sha256Digest& digest, char* dst, size_t dstSize)
{
    if (dst == nullptr || dstSize == 0)
        return false;
    dst[0] = '\0';
    if (dstSize < kSha256HexSize)
        return false;
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < kSha256DigestSize; ++i) {
        dst[2 * i] = kDigits[digest[i] >> 4];
        dst[2 * i + 1] = kDigits[digest[i] & 0x0f];
    }
    dst[2 * kSha256DigestSize] = '\0';
    return true;
}

std::string Sha256Hex(const Sha256Digest& digest)
{
    char text[kSha256HexSize];
    FormatSha256Hex(digest, text, sizeof text);  // cannot fail: the buffer has room
    return text;
}

bool ParseSha256Hex(const char* text, Sha256Digest* digest)
{
    if (text == nullptr || digest == nullptr)
        return false;
    Sha256Digest parsed;
    for (size_t i = 0; i < kSha256DigestSize; ++i) {
        // A terminator among the digits reads as a non-digit, so nothing is
        // read past the end of a short text.
        const int high = HexDigitValue(text[2 * i]);
        if (high < 0)
            return false;
        const int low = HexDigitValue(text[2 * i + 1]);
        if (low < 0)
            return false;
        parsed[i] = static_cast<unsigned char>(high << 4 | low);
    }
    if (text[2 * kSha256DigestSize] != '\0')
        return false;
    *digest = parsed;
    return true;
}

bool HashFileSha256(const char* path, Sha256Digest* digest, DWORD* error)
{
    *error = ERROR_SUCCESS;
    CKernelHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        *error = GetLastError();
        return false;
    }
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kReadBlockSize]);
    if (!buffer) {
        *error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    CSha256 hasher;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), buffer.get(), kReadBlockSize, &read, nullptr)) {
            *error = GetLastError();
            return false;
        }
        if (read == 0)
            break;
        hasher.Update(buffer.get(), read);
    }
    *digest = hasher.Final();
    return true;
}

} // namespace vt
