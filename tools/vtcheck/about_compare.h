// The About file that takes the update letters, against the update's own.
#pragma once

#include <string>

namespace vtcheck {

// The same bytes, but that the Release of [Version] may have ASCII letters
// after the update's own value (the letters stamped on it since): line for
// line, every other line equal byte for byte.
bool SameAboutFileButLetters(const std::string& update, const std::string& installed);

} // namespace vtcheck
