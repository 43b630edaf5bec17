#include "common/control_index.h"

#include <utility>

#include "common/profile_lines.h"

namespace vt {

using profile::Folded;
using profile::FoldedName;
using profile::HeaderName;
using profile::IsQuote;
using profile::ParseKeyLine;
using profile::ToAnsi;
using profile::ToWide;

namespace {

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

const CControlIndex::CLastSection& CControlIndex::LastSection(const char* section) const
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
    return m_last;
}

const CControlIndex::CKeyLine* CControlIndex::FindKey(const char* section, const char* key) const
{
    if (!LastSection(section).found)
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

std::vector<std::string> CControlIndex::KeyNames(const char* section) const
{
    std::vector<std::string> names;
    // The section's keys are read just before or after: its lines are turned
    // into Unicode once for both.
    const std::vector<CKeyLine>& keys = LastSection(section).keys;
    names.reserve(keys.size());
    for (const CKeyLine& line : keys) {
        const wchar_t* name = line.text.data() + line.name.begin;
        // ASCII is itself in every ANSI code page: most names need no call.
        bool ascii = true;
        for (size_t i = 0; i < line.name.length && ascii; ++i)
            ascii = name[i] < 0x80;
        if (!ascii) {
            names.push_back(ToAnsi(name, line.name.length));
            continue;
        }
        names.emplace_back(line.name.length, '\0');
        for (size_t i = 0; i < line.name.length; ++i)
            names.back()[i] = static_cast<char>(name[i]);
    }
    return names;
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
