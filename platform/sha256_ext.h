// SHA-256 blocks through the processor's own SHA instructions, where both the
// processor and the system have them: hashing every file of an update twice
// (before the first copy and each staging copy before it is used) then costs
// little beside the copies themselves. Everywhere else the portable code of
// sha256.cpp runs, with the very same results.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vt {

// True when the processor has the SHA, SSSE3 and SSE4.1 instructions and the
// system saves the registers they use (Windows 98 and NT 4.0 on; never Windows 95,
// whose kernel does not).
bool Sha256ExtensionsPresent();

// Compresses count 64-byte blocks into state with those instructions. Only
// when Sha256ExtensionsPresent().
void Sha256CompressWithExtensions(uint32_t state[8], const unsigned char* blocks, size_t count);

// false makes every hash take the portable code; for a test that holds one
// against the other.
void AllowSha256Extensions(bool allow);

} // namespace vt
