#include "tools/vtcheck/about_compare.h"

#include <vector>

#include "common/product_keys.h"
#include "common/version_letter.h"
#include "platform/mbcs.h"

namespace vtcheck {

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, next - at));
        at = next;
    }
    return lines;
}

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Section and key names are ASCII: any code page folds them alike.
bool SameWord(const std::string& a, const char* b) { return vt::CCharRules().EqualNoCase(a.c_str(), b); }

// The section a line opens, or false when it opens none.
bool SectionOf(const std::string& line, std::string& section)
{
    const std::string text = Trimmed(line);
    if (text.empty() || text[0] != '[')
        return false;
    const size_t close = text.find(']');
    section = Trimmed(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// The value of a line "Release = value".
bool ReleaseValue(const std::string& line, std::string& value)
{
    const size_t equals = line.find('=');
    if (equals == std::string::npos || !SameWord(Trimmed(line.substr(0, equals)), vt::kAboutRelease))
        return false;
    value = Trimmed(line.substr(equals + 1));
    return true;
}

bool OnlyLetters(const std::string& text)
{
    for (char c : text) {
        if (!vt::IsAsciiLetter(c))
            return false;
    }
    return !text.empty();
}

} // namespace

bool SameAboutFileButLetters(const std::string& update, const std::string& installed)
{
    if (update == installed)
        return true;
    const std::vector<std::string> a = Lines(update);
    const std::vector<std::string> b = Lines(installed);
    if (a.size() != b.size())
        return false;
    std::string section;
    for (size_t i = 0; i < a.size(); ++i) {
        std::string opened;
        if (SectionOf(a[i], opened))
            section = opened;
        if (a[i] == b[i])
            continue;
        std::string was;
        std::string now;
        if (!SameWord(section, vt::kAboutSection) || !ReleaseValue(a[i], was) ||
            !ReleaseValue(b[i], now) || now.compare(0, was.size(), was) != 0 ||
            !OnlyLetters(now.substr(was.size())))
            return false;
    }
    return true;
}

} // namespace vtcheck
