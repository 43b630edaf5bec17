#include "platform/sha256_ext.h"

#include <windows.h>

#include <cpuid.h>
#include <immintrin.h>

#include "platform/sha256_constants.h"
#include "platform/system_function.h"

namespace vt {

namespace {

constexpr unsigned kCpuidSse41 = 1u << 19;   // leaf 1, ecx
constexpr unsigned kCpuidSsse3 = 1u << 9;    // leaf 1, ecx
constexpr unsigned kCpuidSha = 1u << 29;     // leaf 7, ebx
constexpr DWORD kXmmFeature = 6;             // PF_XMMI_INSTRUCTIONS_AVAILABLE

// -1: not asked yet. Two threads asking at once find the same answer.
int g_present = -1;
bool g_allowed = true;

bool ProcessorHasThem()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 7)
        return false;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    if ((ecx & kCpuidSse41) == 0 || (ecx & kCpuidSsse3) == 0)
        return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & kCpuidSha) != 0;
}

// The system saves the SSE registers across task switches. Windows 95 has no
// IsProcessorFeaturePresent, and its kernel saves no such register: looked up
// by name, so that the binaries still load there.
bool SystemSavesThem()
{
    using IsPresent = BOOL(WINAPI*)(DWORD);
    const auto isPresent = Kernel32Function<IsPresent>("IsProcessorFeaturePresent");
    return isPresent != nullptr && isPresent(kXmmFeature) != FALSE;
}

__attribute__((target("sha,sse4.1,ssse3"))) inline __m128i Constants(int group)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kSha256RoundConstants + 4 * group));
}

// Four rounds: the SHA round instruction makes two, on the state split as ABEF
// and CDGH.
__attribute__((target("sha,sse4.1,ssse3"))) inline void FourRounds(__m128i& abef, __m128i& cdgh,
                                                                     __m128i words, int group)
{
    __m128i message = _mm_add_epi32(words, Constants(group));
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
    message = _mm_shuffle_epi32(message, 0x0E);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
}

} // namespace

bool Sha256ExtensionsPresent()
{
    if (g_present < 0)
        g_present = ProcessorHasThem() && SystemSavesThem() ? 1 : 0;
    return g_allowed && g_present == 1;
}

void AllowSha256Extensions(bool allow)
{
    g_allowed = allow;
}

// The stack is aligned here for the 16-byte registers: a 32-bit Windows caller
// promises only 4 bytes.
__attribute__((target("sha,sse4.1,ssse3"), force_align_arg_pointer)) void Sha256CompressWithExtensions(
    uint32_t state[8], const unsigned char* blocks, size_t count)
{
    // Each 32-bit word of a block is big-endian.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    // A B C D and E F G H become A B E F and C D G H, as the round instruction takes them.
    __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
    __m128i hgfe = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
    __m128i abef = _mm_alignr_epi8(dcba, hgfe, 8);
    __m128i cdgh = _mm_blend_epi16(hgfe, dcba, 0xF0);

    for (; count > 0; --count, blocks += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        // w[g & 3] holds the message words 4g to 4g + 3 of the group g being run.
        __m128i w[4];
        for (int g = 0; g < 4; ++g) {
            w[g] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * g)), byteSwap);
            FourRounds(abef, cdgh, w[g], g);
        }
        for (int g = 4; g < 16; ++g) {
            // w[t] = s1(w[t-2]) + w[t-7] + s0(w[t-15]) + w[t-16], four words at a time.
            __m128i next = _mm_sha256msg1_epu32(w[g & 3], w[(g + 1) & 3]);
            next = _mm_add_epi32(next, _mm_alignr_epi8(w[(g + 3) & 3], w[(g + 2) & 3], 4));
            w[g & 3] = _mm_sha256msg2_epu32(next, w[(g + 3) & 3]);
            FourRounds(abef, cdgh, w[g & 3], g);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }

    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

} // namespace vt
