// The About file's Release and the update letters stamped on it. One
// definition serves the run's stamp, Vtcheck --detect and the detection script:
// a stamp adds the letter to the bytes of the [Version] Release value and
// changes no other byte, so "this file is the update's About file with letters
// stamped on it" is exact on every system, whatever blanks, quotes, line ends
// or characters the file holds.
#pragma once

#include <cstddef>
#include <string>

#include "platform/mbcs.h"

namespace vt {

// An About file is a few lines; a larger file is not read as one.
constexpr unsigned long kAboutMaxSize = 1024 * 1024;

// The Release value as the profile functions read it (one pair of enclosing
// quotes gone) in a buffer of kBuildVersionSize; empty when there is none.
std::string ReleaseText(const std::string& text);

// Where the letters go in text: just after the value's last character, inside
// its enclosing quotes, so that the profile functions read it with the letters
// on its end. False when the file has no Release to read, or its bytes cannot
// be told character by character.
bool ReleaseLetterPlace(const std::string& text, size_t& at);

enum class ReleaseStamp {
    Stamped,
    NoRelease,    // none to append to
    AlreadyLast,  // it already ends with the letter
    NoRoom,       // it would be longer than 258 characters
};

// text with letter added at ReleaseLetterPlace; text is changed only when the
// result is Stamped, and place, unless null, then receives where.
ReleaseStamp StampRelease(std::string& text, char letter, const CCharRules& rules,
                          size_t* place = nullptr);

enum class ReleaseUnstamp {
    Unstamped,
    NoRelease,   // none to take a letter off
    NotStamped,  // it does not end with the letter, or is the letter alone (never a stamp)
};

// text with letter taken off the end of its Release, where StampRelease puts it
// (a double-byte character whose trail byte equals the letter is not it); text
// is changed only when the result is Unstamped, and from, unless null, then
// receives where the letter was: the bytes before it are as they were.
ReleaseUnstamp UnstampRelease(std::string& text, char letter, const CCharRules& rules,
                              size_t* from = nullptr);

// Whether installed is update with nothing but ASCII letters added at update's
// ReleaseLetterPlace (none, or the letters of fully applied updates): every
// other byte equal.
bool SameAboutFileButLetters(const std::string& update, const std::string& installed);

// ReleaseText of the About file at path; empty when it cannot be read.
std::string ReadAboutRelease(const std::string& path);

} // namespace vt
