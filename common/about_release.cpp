#include "common/about_release.h"

#include "common/control_index.h"
#include "common/product_keys.h"
#include "common/version_letter.h"
#include "platform/files.h"

namespace vt {

namespace {

bool IsQuote(char c)
{
    return c == '"' || c == '\'';
}

std::string ReleaseOf(const CControlIndex& index)
{
    std::wstring value;
    if (!index.Find(kAboutSection, kAboutRelease, value))
        return std::string();
    return CControlIndex::BufferText(value, kBuildVersionSize);
}

// The bytes [first, at) of the Release value as the profile functions read it
// from text, which index is made from: at is where the letters go.
bool ValueBytesOf(const CControlIndex& index, const std::string& text, size_t& first, size_t& at)
{
    size_t begin = 0;
    size_t end = 0;
    if (!index.FindBytes(kAboutSection, kAboutRelease, begin, end) || begin == end)
        return false;
    // The profile functions take one pair of enclosing quotes off: the letters
    // go inside them. A quote is never a trail byte.
    const bool quoted = end - begin >= 2 && IsQuote(text[begin]) && text[end - 1] == text[begin];
    if (quoted && end - begin == 2)
        return false;  // "" reads as nothing
    first = quoted ? begin + 1 : begin;
    at = quoted ? end - 1 : end;
    return true;
}

bool LetterPlaceOf(const CControlIndex& index, const std::string& text, size_t& at)
{
    size_t first = 0;
    return ValueBytesOf(index, text, first, at);
}

} // namespace

std::string ReleaseText(const std::string& text)
{
    return ReleaseOf(CControlIndex(text));
}

bool ReleaseLetterPlace(const std::string& text, size_t& at)
{
    return LetterPlaceOf(CControlIndex(text), text, at);
}

ReleaseStamp StampRelease(std::string& text, char letter, const CCharRules& rules, size_t* place)
{
    const CControlIndex index(text);
    const std::string release = ReleaseOf(index);
    size_t at = 0;
    if (release.empty() || !LetterPlaceOf(index, text, at))
        return ReleaseStamp::NoRelease;
    // Tested before the room, so a full-length value that already ends with letter gives
    // AlreadyLast, not NoRoom.
    if (rules.EndsWith(release.c_str(), letter))
        return ReleaseStamp::AlreadyLast;
    if (release.size() + 1 >= kBuildVersionSize)
        return ReleaseStamp::NoRoom;
    // The index holds its own copy of the text, and at becomes the new letter's own position.
    text.insert(at, 1, letter);
    if (place != nullptr)
        *place = at;
    return ReleaseStamp::Stamped;
}

ReleaseUnstamp UnstampRelease(std::string& text, char letter, const CCharRules& rules,
                              size_t* from)
{
    const CControlIndex index(text);
    const std::string release = ReleaseOf(index);
    size_t first = 0;
    size_t at = 0;
    if (release.empty() || !ValueBytesOf(index, text, first, at))
        return ReleaseUnstamp::NoRelease;
    // The last byte goes only where the profile functions read the whole value
    // as it stands: one longer than their buffer would still read the same
    // without it. A value of the letter alone was never stamped, which needs a
    // Release to append to.
    if (text.compare(first, at - first, release) != 0 || release.size() < 2 ||
        !rules.EndsWith(release.c_str(), letter))
        return ReleaseUnstamp::NotStamped;
    text.erase(at - 1, 1);
    if (from != nullptr)
        *from = at - 1;
    return ReleaseUnstamp::Unstamped;
}

bool SameAboutFileButLetters(const std::string& update, const std::string& installed)
{
    if (update == installed)
        return true;
    size_t at = 0;
    // The size test keeps the unsigned subtraction below from wrapping.
    if (installed.size() < update.size() || !ReleaseLetterPlace(update, at))
        return false;
    const size_t added = installed.size() - update.size();
    for (size_t i = at; i < at + added; ++i) {
        if (!IsAsciiLetter(installed[i]))
            return false;
    }
    // For 1.20 against 1.20AB, added is 2: the bytes before at must match, then those after AB
    // must equal update's from at on.
    return installed.compare(0, at, update, 0, at) == 0 &&
           installed.compare(at + added, std::string::npos, update, at, std::string::npos) == 0;
}

std::string ReadAboutRelease(const std::string& path)
{
    std::string text;
    if (path.empty() || !ReadWholeFile(path.c_str(), kAboutMaxSize, text))
        return std::string();
    return ReleaseText(text);
}

} // namespace vt
