#include "common/control_index.h"

#include <climits>
#include <utility>

namespace vt {

namespace {

// The blanks the profile functions strip around names and values: not the other
// control characters, nor a no-break or ideographic space.
bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\v' || c == L'\f' || c == L'\r' || c == L'\n' ||
           c == 0x1a;
}

// Only ASCII letters fold: the profile functions tell "\xc4" from "\xe4".
wchar_t Fold(wchar_t c)
{
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool IsQuote(wchar_t c)
{
    return c == L'"' || c == L'\'';
}

// Text of the ANSI code page in Unicode, as the profile functions turn it.
std::wstring ToWide(const char* text, size_t length)
{
    if (length == 0 || length > static_cast<size_t>(INT_MAX))
        return std::wstring();
    const int n = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), &wide[0], n);
    return wide;
}

// Unicode text back in the ANSI code page, as the profile functions give a value.
std::string ToAnsi(const wchar_t* text, size_t length)
{
    if (length == 0 || length > static_cast<size_t>(INT_MAX))
        return std::string();
    const int n = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0,
                                      nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string ansi(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), &ansi[0], n, nullptr, nullptr);
    return ansi;
}

// The profile functions keep names and values as zero-terminated strings: a
// zero character ends one early.
size_t LengthToZero(const wchar_t* text, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == L'\0')
            return i;
    }
    return length;
}

// A name as the profile functions compare it: without blanks around it, cut at a
// zero, ASCII letters folded.
std::wstring FoldedName(const char* name)
{
    if (name == nullptr)
        return std::wstring();
    std::wstring wide = ToWide(name, std::char_traits<char>::length(name));
    size_t begin = 0;
    size_t end = LengthToZero(wide.data(), wide.size());
    while (begin < end && IsBlank(wide[begin]))
        ++begin;
    while (end > begin && IsBlank(wide[end - 1]))
        --end;
    std::wstring folded(wide, begin, end - begin);
    for (wchar_t& c : folded)
        c = Fold(c);
    return folded;
}

// Where the name of the section that text[begin, end) heads lies (blanks around
// it gone, cut at a zero): the name runs to the line's last ']', and the rest of
// the line is lost. False for a line that heads no section.
bool HeaderName(const std::wstring& text, size_t begin, size_t end, size_t& nameBegin,
                size_t& nameLength)
{
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    if (begin == end || text[begin] != L'[')
        return false;
    size_t close = end;
    while (close > begin + 1 && text[close - 1] != L']')
        --close;
    if (close <= begin + 1)
        return false;
    size_t from = begin + 1;
    size_t to = close - 1;
    while (from < to && IsBlank(text[from]))
        ++from;
    while (to > from && IsBlank(text[to - 1]))
        --to;
    nameBegin = from;
    nameLength = LengthToZero(text.data() + from, to - from);
    return true;
}

// FNV-1a over a folded name's characters.
uint32_t HashOf(const std::wstring& folded)
{
    uint32_t hash = 2166136261u;
    for (wchar_t c : folded) {
        hash ^= static_cast<uint32_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::wstring Folded(const std::wstring& text, size_t begin, size_t length)
{
    std::wstring folded(text, begin, length);
    for (wchar_t& c : folded)
        c = Fold(c);
    return folded;
}

// A line of a section's body taken apart: false for a blank one, which the
// profile functions skip. The name runs to the first '='; a line without one
// has a name and no value.
bool ParseKeyLine(const std::wstring& text, size_t& nameBegin, size_t& nameLength,
                  size_t& valueBegin, size_t& valueLength, bool& hasValue)
{
    size_t begin = 0;
    const size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    if (begin == end)
        return false;
    const auto trimmed = [&text](size_t from, size_t to, size_t& at, size_t& length) {
        while (from < to && IsBlank(text[from]))
            ++from;
        while (to > from && IsBlank(text[to - 1]))
            --to;
        at = from;
        length = LengthToZero(text.data() + from, to - from);
    };
    size_t equals = begin;
    while (equals < end && text[equals] != L'=')
        ++equals;
    trimmed(begin, equals, nameBegin, nameLength);
    hasValue = equals < end;
    valueBegin = 0;
    valueLength = 0;
    if (hasValue)
        trimmed(equals + 1, end, valueBegin, valueLength);
    return true;
}

} // namespace

CControlIndex::CControlIndex(std::string text) : m_text(std::move(text))
{
    // The lines before the first header form a section without a name, which a
    // later "[]" never replaces.
    // Room for about every section at once: a vector that doubles as it grows
    // would hold up to three times as much while it moves.
    size_t headers = 1;
    for (size_t at = 0; at + 1 < m_text.size(); ++at) {
        if ((m_text[at] == '\r' || m_text[at] == '\n') && m_text[at + 1] == '[')
            ++headers;
    }
    m_sections.reserve(headers + 1);
    m_sections.push_back(CSection{});
    std::wstring line;
    size_t at = 0;
    while (at < m_text.size()) {
        size_t end = 0;
        size_t next = 0;
        ReadLine(at, end, next, line);
        size_t nameBegin = 0;
        size_t nameLength = 0;
        if (HeaderName(line, 0, line.size(), nameBegin, nameLength)) {
            m_sections.back().end = static_cast<uint32_t>(at);
            CSection section;
            section.header = static_cast<uint32_t>(at);
            section.body = static_cast<uint32_t>(next);
            m_sections.push_back(section);
        }
        at = next;
    }
    m_sections.back().end = static_cast<uint32_t>(m_text.size());
    MakeTable();
}

void CControlIndex::ReadLine(size_t from, size_t& end, size_t& next, std::wstring& text) const
{
    // A line ends at a CR or LF that the code page reads as a character of its
    // own. Where one follows a lead byte, the profile functions, turning the
    // whole file at once, take it as that character's second byte and the line
    // goes on: each piece is turned up to and with its line end to tell.
    text.clear();
    size_t at = from;
    for (;;) {
        size_t stop = at;
        while (stop < m_text.size() && m_text[stop] != '\r' && m_text[stop] != '\n')
            ++stop;
        if (stop == m_text.size()) {
            text += ToWide(m_text.data() + at, stop - at);
            end = stop;
            next = stop;
            return;
        }
        std::wstring piece = ToWide(m_text.data() + at, stop + 1 - at);
        if (!piece.empty() && piece.back() == static_cast<wchar_t>(m_text[stop])) {
            piece.pop_back();
            text += piece;
            end = stop;
            next = stop + 1;
            return;
        }
        text += piece;
        at = stop + 1;
    }
}

std::wstring CControlIndex::FoldedSectionName(size_t section) const
{
    if (section == 0)
        return std::wstring();
    size_t end = 0;
    size_t next = 0;
    std::wstring line;
    ReadLine(m_sections[section].header, end, next, line);
    size_t nameBegin = 0;
    size_t nameLength = 0;
    if (!HeaderName(line, 0, line.size(), nameBegin, nameLength))
        return std::wstring();
    return Folded(line, nameBegin, nameLength);
}

void CControlIndex::MakeTable()
{
    // At most three quarters full.
    size_t size = 16;
    while (size < m_sections.size() + m_sections.size() / 3 + 1)
        size *= 2;
    m_table.assign(size, CSlot{kNoSection, 0});
    for (size_t s = 0; s < m_sections.size(); ++s) {
        // The first section of a name is the one read; a later one of the same
        // name is found only through AllLines.
        const std::wstring name = FoldedSectionName(s);
        const uint32_t hash = HashOf(name);
        size_t slot = hash & (size - 1);
        bool taken = false;
        while (m_table[slot].section != kNoSection && !taken) {
            taken = m_table[slot].hash == hash && FoldedSectionName(m_table[slot].section) == name;
            slot = (slot + 1) & (size - 1);
        }
        if (!taken)
            m_table[slot] = CSlot{static_cast<uint32_t>(s), hash};
    }
}

size_t CControlIndex::FirstSection(const std::wstring& folded) const
{
    const uint32_t hash = HashOf(folded);
    for (size_t slot = hash & (m_table.size() - 1); m_table[slot].section != kNoSection;
         slot = (slot + 1) & (m_table.size() - 1)) {
        if (m_table[slot].hash == hash && FoldedSectionName(m_table[slot].section) == folded)
            return m_table[slot].section;
    }
    return static_cast<size_t>(-1);
}

template <typename Visit>
void CControlIndex::VisitKeys(size_t section, Visit visit) const
{
    CKeyLine line;
    for (size_t at = m_sections[section].body; at < m_sections[section].end;) {
        size_t end = 0;
        size_t next = 0;
        ReadLine(at, end, next, line.text);
        line.begin = at;
        at = next;
        if (ParseKeyLine(line.text, line.name.begin, line.name.length, line.value.begin,
                         line.value.length, line.hasValue) &&
            !visit(line))
            return;
    }
}

const CControlIndex::CKeyLine* CControlIndex::FindKey(const char* section, const char* key) const
{
    const std::string asked = section != nullptr ? section : "";
    if (!m_last.valid || m_last.asked != asked || section == nullptr) {
        m_last.valid = false;
        m_last.keys.clear();
        const size_t first = FirstSection(FoldedName(section));
        m_last.found = first != static_cast<size_t>(-1);
        if (m_last.found) {
            VisitKeys(first, [this](const CKeyLine& line) {
                m_last.keys.push_back(line);
                return true;
            });
        }
        m_last.asked = asked;
        m_last.valid = section != nullptr;
    }
    if (!m_last.found)
        return nullptr;
    const std::wstring name = FoldedName(key);
    for (const CKeyLine& line : m_last.keys) {
        if (line.name.length == name.size() &&
            Folded(line.text, line.name.begin, line.name.length) == name)
            return line.hasValue ? &line : nullptr;
    }
    return nullptr;
}

bool CControlIndex::Find(const char* section, const char* key, std::wstring& value) const
{
    const CKeyLine* line = FindKey(section, key);
    if (line == nullptr)
        return false;
    value.assign(line->text, line->value.begin, line->value.length);
    return true;
}

bool CControlIndex::FindBytes(const char* section, const char* keyName, size_t& begin,
                              size_t& end) const
{
    const CKeyLine* key = FindKey(section, keyName);
    if (key == nullptr)
        return false;
    const CKeyLine& line = *key;
    // Character by character from the line's start, each turned alone: where
    // that gives the text the line was turned into, the n-th character's bytes
    // are known.
    const size_t wanted[2] = {line.value.begin, line.value.begin + line.value.length};
    size_t found[2] = {std::string::npos, std::string::npos};
    size_t units = 0;
    for (size_t at = line.begin; at <= m_text.size();) {
        for (int i = 0; i < 2; ++i) {
            if (units == wanted[i] && found[i] == std::string::npos)
                found[i] = at;
        }
        if (at == m_text.size() || units >= wanted[1])
            break;
        const bool lead =
            IsDBCSLeadByte(static_cast<BYTE>(m_text[at])) != FALSE && at + 1 < m_text.size();
        const size_t bytes = lead ? 2 : 1;
        const std::wstring one = ToWide(m_text.data() + at, bytes);
        if (one.empty() || line.text.compare(units, one.size(), one) != 0)
            return false;
        units += one.size();
        at += bytes;
    }
    if (found[0] == std::string::npos || found[1] == std::string::npos)
        return false;
    begin = found[0];
    end = found[1];
    return true;
}

void CControlIndex::AddLines(size_t section,
                             std::vector<std::pair<std::string, std::string>>& lines) const
{
    VisitKeys(section, [&lines](const CKeyLine& line) {
        lines.emplace_back(ToAnsi(line.text.data() + line.name.begin, line.name.length),
                           line.hasValue
                               ? ToAnsi(line.text.data() + line.value.begin, line.value.length)
                               : std::string());
        return true;
    });
}

std::vector<std::pair<std::string, std::string>> CControlIndex::AllLines(const char* section) const
{
    std::vector<std::pair<std::string, std::string>> lines;
    const std::wstring name = FoldedName(section);
    // The lines before the first header have no name that a section can ask for.
    for (size_t s = 1; s < m_sections.size(); ++s) {
        if (FoldedSectionName(s) == name)
            AddLines(s, lines);
    }
    return lines;
}

std::vector<std::pair<std::string, std::string>> CControlIndex::Lines(const char* section) const
{
    std::vector<std::pair<std::string, std::string>> lines;
    const size_t first = FirstSection(FoldedName(section));
    if (first != static_cast<size_t>(-1))
        AddLines(first, lines);
    return lines;
}

std::vector<std::string> CControlIndex::SectionNames() const
{
    std::vector<std::string> names;
    VisitSectionNames([&names](const std::string& name) { names.push_back(name); });
    return names;
}

void CControlIndex::VisitSectionNames(const std::function<void(const std::string&)>& visit) const
{
    std::wstring line;
    // The first, before any header, has no name.
    for (size_t s = 1; s < m_sections.size(); ++s) {
        size_t end = 0;
        size_t next = 0;
        ReadLine(m_sections[s].header, end, next, line);
        size_t nameBegin = 0;
        size_t nameLength = 0;
        if (HeaderName(line, 0, line.size(), nameBegin, nameLength) && nameLength > 0)
            visit(ToAnsi(line.data() + nameBegin, nameLength));
    }
}

bool CControlIndex::HeadsSection(const std::string& line, std::string& name)
{
    const std::wstring wide = ToWide(line.data(), line.size());
    size_t begin = 0;
    size_t length = 0;
    if (!HeaderName(wide, 0, wide.size(), begin, length))
        return false;
    name = ToAnsi(wide.data() + begin, length);
    return true;
}

std::wstring CControlIndex::DefaultValue(const char* defaultValue)
{
    if (defaultValue == nullptr)
        return std::wstring();
    std::wstring wide = ToWide(defaultValue, std::char_traits<char>::length(defaultValue));
    while (!wide.empty() && wide.back() == L' ')
        wide.pop_back();
    return wide;
}

std::string CControlIndex::BufferText(const std::wstring& value, size_t size)
{
    if (size == 0)
        return std::string();
    const bool quoted = value.size() >= 2 && IsQuote(value[0]) && value.back() == value[0];
    // Past the opening quote; the closing one is still counted here.
    const wchar_t* text = value.data() + (quoted ? 1 : 0);
    const size_t length = value.size() - (quoted ? 1 : 0);
    size_t copied = length < size - 1 ? length : size - 1;
    if (quoted && size >= length && copied > 0)
        --copied;
    std::string ansi = ToAnsi(text, copied);
    if (ansi.size() > size - 1)
        ansi.resize(size - 1);
    return ansi;
}

} // namespace vt
