#include "common/control_reader.h"

#include <windows.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

#include "common/control_file.h"
#include "common/control_index.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace vt {

namespace {

// Far beyond any control file; a larger one is left to the profile functions.
const DWORD kMaxIndexedBytes = 256u * 1024u * 1024u;

bool StartsWith(const std::string& text, const char* prefix, size_t length)
{
    return text.size() >= length && text.compare(0, length, prefix, length) == 0;
}

// The bytes of file when an index can stand in for the profile functions on it;
// false for a file that cannot be opened or read whole, or one that starts with
// a byte order mark.
bool ReadIndexableFile(const char* file, std::string& text)
{
    text.clear();
    // A bare name would be looked for in the Windows folder by the profile functions.
    if (file == nullptr || (std::strchr(file, '\\') == nullptr && std::strchr(file, '/') == nullptr))
        return false;
    if (!ReadWholeFile(file, kMaxIndexedBytes, text))
        return false;
    // UTF-8 and UTF-16 (either byte order): the profile functions read these as Unicode.
    return !StartsWith(text, "\xEF\xBB\xBF", 3) && !StartsWith(text, "\xFF\xFE", 2) &&
           !StartsWith(text, "\xFE\xFF", 2);
}

// True when text ends in a lead byte without its trail byte: the profile
// functions turn such a name or default into Unicode in a way of their own.
bool EndsInBrokenCharacter(const char* text)
{
    if (text == nullptr)
        return false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (IsDBCSLeadByte(static_cast<BYTE>(*p))) {
            if (p[1] == '\0')
                return true;
            ++p;
        }
    }
    return false;
}

std::string TrimBlanks(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// The value of digit c in base, or base when c is no digit of it.
unsigned DigitValue(char c, unsigned base)
{
    unsigned value = base;
    if (c >= '0' && c <= '9')
        value = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'z')
        value = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'Z')
        value = static_cast<unsigned>(c - 'A' + 10);
    return value < base ? value : base;
}

// A number as the profile functions take it from a value's text.
int ParseNumber(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && static_cast<unsigned char>(text[at]) <= ' ')
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    unsigned base = 10;
    if (text.compare(at, 2, "0x") == 0)
        base = 16;
    else if (text.compare(at, 2, "0o") == 0)
        base = 8;
    else if (text.compare(at, 2, "0b") == 0)
        base = 2;
    if (base != 10)
        at += 2;
    uint32_t value = 0;
    for (; at < text.size(); ++at) {
        const unsigned digit = DigitValue(text[at], base);
        if (digit == base)
            break;
        value = value * base + digit;  // wraps, as theirs does
    }
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

} // namespace

CControlReader::CControlReader(std::string file) : m_file(std::move(file)) {}

CControlReader::~CControlReader() = default;

const CControlIndex* CControlReader::Index() const
{
    if (!m_loaded) {
        m_loaded = true;
        std::string text;
        if (ReadIndexableFile(m_file.c_str(), text))
            m_index = std::make_shared<const CControlIndex>(std::move(text));
    }
    return m_index.get();
}

CControlValue CControlReader::Read(const std::string& section, const char* key,
                                   const char* defaultValue, size_t size) const
{
    CControlValue value;
    const bool indexable = key != nullptr && !EndsInBrokenCharacter(section.c_str()) &&
                           !EndsInBrokenCharacter(key) && !EndsInBrokenCharacter(defaultValue);
    const CControlIndex* index = indexable ? Index() : nullptr;
    if (index == nullptr) {
        std::string buffer(size, '\0');
        const DWORD n = ReadProfileText(m_file.c_str(), section.c_str(), key, defaultValue,
                                        size == 0 ? nullptr : &buffer[0],
                                        static_cast<DWORD>(size), &value.fits);
        buffer.resize(n);
        value.text = std::move(buffer);
        return value;
    }
    if (size == 0)
        return value;
    std::wstring found;
    if (!index->Find(section.c_str(), key, found))
        found = CControlIndex::DefaultValue(defaultValue);
    // As ReadProfileText reads it: with one byte more than size, so that a value
    // that just fills size - 1 bytes tells itself from one that was cut.
    value.text = CControlIndex::BufferText(found, size + 1);
    value.fits = value.text.size() < size;
    if (!value.fits)
        value.text.resize(size - 1);
    return value;
}

int CControlReader::ReadInt(const std::string& section, const char* key, int defaultValue) const
{
    const CControlValue value = Read(section, key, "", kNumberSize);
    return value.text.empty() ? defaultValue : ParseNumber(value.text);
}

std::vector<std::string> CControlReader::SectionNames() const
{
    if (const CControlIndex* index = Index())
        return index->SectionNames();
    return ReadProfileSectionNames(m_file.c_str());
}

void CControlReader::VisitSectionNames(const std::function<void(const std::string&)>& visit) const
{
    if (const CControlIndex* index = Index()) {
        index->VisitSectionNames(visit);
        return;
    }
    for (const std::string& name : ReadProfileSectionNames(m_file.c_str()))
        visit(name);
}

std::vector<std::pair<std::string, std::string>> CControlReader::Lines(
    const std::string& section) const
{
    if (const CControlIndex* index = Index())
        return index->Lines(section.c_str());
    auto lines = ReadProfileSection(m_file.c_str(), section.c_str());
    for (auto& line : lines) {
        line.first = TrimBlanks(line.first);
        line.second = TrimBlanks(line.second);
    }
    return lines;
}

std::vector<std::string> CControlReader::KeyNames(const std::string& section) const
{
    if (const CControlIndex* index = Index())
        return index->KeyNames(section.c_str());
    std::vector<std::string> names;
    for (const auto& line : Lines(section))
        names.push_back(line.first);
    return names;
}

bool CControlReader::HasMethod(const std::string& section) const
{
    return !Read(section, kKeyMethod, "", kMethodSize).text.empty();
}

std::string CControlReader::VisitEntrySections(
    const std::function<void(const std::string&)>& visit) const
{
    int n = 1;
    for (; n < INT_MAX; ++n) {
        const std::string section = std::to_string(n);
        if (!HasMethod(section))
            return section;
        visit(section);
    }
    return std::to_string(n);
}

} // namespace vt
