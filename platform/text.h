// Bounded text operations over fixed-size character buffers.
// Every function takes the buffer's full size (terminating zero included) and
// never writes past it; a text that does not fit is refused, never cut short.
#pragma once

#include <cstddef>
#include <string>

namespace vt {

// Copies src into dst. When src does not fit, dst becomes empty and the result is false.
[[nodiscard]] bool CopyText(char* dst, size_t dstSize, const char* src);

// Appends src to the text in dst. When the whole does not fit, dst is left unchanged
// and the result is false.
[[nodiscard]] bool AppendText(char* dst, size_t dstSize, const char* src);

// printf-style formatting into dst. When the result does not fit, dst becomes empty
// and the result is false.
[[nodiscard]] bool FormatText(char* dst, size_t dstSize, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// text as a number in base 10 or 16: digits only (either case for 16), no sign
// or blank, and no more than 64 bits hold; false otherwise. The C
// runtime's conversions would bring its locale's character tests in.
bool ParseNumber(const std::string& text, int base, unsigned long long& value);

} // namespace vt
