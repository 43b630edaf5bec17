#include "common/control_index.h"

#include <climits>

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

} // namespace

CControlIndex::CControlIndex(const std::string& text) : m_text(ToWide(text.data(), text.size()))
{
    // Lines before the first header form a section without a name, which a
    // later "[]" never replaces.
    m_sections.push_back(CSection{});
    m_firstSection.emplace(std::wstring(), 0);
    size_t begin = 0;
    for (size_t i = 0; i < m_text.size(); ++i) {
        if (m_text[i] == L'\r' || m_text[i] == L'\n') {
            IndexLine(begin, i);
            begin = i + 1;
        }
    }
    IndexLine(begin, m_text.size());
}

void CControlIndex::IndexLine(size_t begin, size_t end)
{
    while (begin < end && IsBlank(m_text[begin]))
        ++begin;
    if (begin == end)
        return;
    const auto trimmed = [this](size_t from, size_t to) {
        while (from < to && IsBlank(m_text[from]))
            ++from;
        while (to > from && IsBlank(m_text[to - 1]))
            --to;
        return CSpan{from, LengthToZero(m_text.data() + from, to - from)};
    };
    CSpan name;
    if (HeaderName(m_text, begin, end, name.begin, name.length)) {
        std::wstring folded(m_text, name.begin, name.length);
        for (wchar_t& c : folded)
            c = Fold(c);
        m_firstSection.emplace(std::move(folded), m_sections.size());
        m_sections.push_back(CSection{name, m_keys.size(), 0});
        return;
    }
    CKey key;
    size_t equals = begin;
    while (equals < end && m_text[equals] != L'=')
        ++equals;
    key.name = trimmed(begin, equals);
    if (equals < end) {
        key.hasValue = true;
        key.value = trimmed(equals + 1, end);
    }
    m_keys.push_back(key);
    ++m_sections.back().keyCount;
}

bool CControlIndex::Equal(const CSpan& span, const std::wstring& name) const
{
    if (span.length != name.size())
        return false;
    for (size_t i = 0; i < span.length; ++i) {
        if (Fold(m_text[span.begin + i]) != name[i])
            return false;
    }
    return true;
}

const CControlIndex::CKey* CControlIndex::FindKey(const char* section, const char* key) const
{
    const auto found = m_firstSection.find(FoldedName(section));
    if (found == m_firstSection.end())
        return nullptr;
    const CSection& entries = m_sections[found->second];
    const std::wstring name = FoldedName(key);
    for (size_t i = 0; i < entries.keyCount; ++i) {
        const CKey& entry = m_keys[entries.firstKey + i];
        if (Equal(entry.name, name))
            return entry.hasValue ? &entry : nullptr;
    }
    return nullptr;
}

bool CControlIndex::Find(const char* section, const char* key, std::wstring& value) const
{
    const CKey* entry = FindKey(section, key);
    if (entry == nullptr)
        return false;
    value.assign(m_text, entry->value.begin, entry->value.length);
    return true;
}

bool CControlIndex::FindBytes(const std::string& text, const char* section, const char* key,
                              size_t& begin, size_t& end) const
{
    const CKey* entry = FindKey(section, key);
    if (entry == nullptr)
        return false;
    // Character by character, each turned alone: where that gives the text the
    // whole was turned into, the n-th character's bytes are known.
    const size_t wanted[2] = {entry->value.begin, entry->value.begin + entry->value.length};
    size_t found[2] = {std::string::npos, std::string::npos};
    size_t units = 0;
    for (size_t at = 0; at <= text.size(); ) {
        for (int i = 0; i < 2; ++i) {
            if (units == wanted[i] && found[i] == std::string::npos)
                found[i] = at;
        }
        if (at == text.size() || units > wanted[1])
            break;
        const bool lead = IsDBCSLeadByte(static_cast<BYTE>(text[at])) != FALSE && at + 1 < text.size();
        const size_t bytes = lead ? 2 : 1;
        const std::wstring one = ToWide(text.data() + at, bytes);
        if (one.empty() || m_text.compare(units, one.size(), one) != 0)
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

void CControlIndex::AddLines(const CSection& section,
                             std::vector<std::pair<std::string, std::string>>& lines) const
{
    for (size_t i = 0; i < section.keyCount; ++i) {
        const CKey& key = m_keys[section.firstKey + i];
        lines.emplace_back(ToAnsi(m_text.data() + key.name.begin, key.name.length),
                           key.hasValue
                               ? ToAnsi(m_text.data() + key.value.begin, key.value.length)
                               : std::string());
    }
}

std::vector<std::pair<std::string, std::string>> CControlIndex::AllLines(const char* section) const
{
    std::vector<std::pair<std::string, std::string>> lines;
    const std::wstring name = FoldedName(section);
    // The lines before the first header have no name that a section can ask for.
    for (size_t s = 1; s < m_sections.size(); ++s) {
        if (Equal(m_sections[s].name, name))
            AddLines(m_sections[s], lines);
    }
    return lines;
}

std::vector<std::pair<std::string, std::string>> CControlIndex::Lines(const char* section) const
{
    std::vector<std::pair<std::string, std::string>> lines;
    const auto found = m_firstSection.find(FoldedName(section));
    if (found != m_firstSection.end())
        AddLines(m_sections[found->second], lines);
    return lines;
}

std::vector<std::string> CControlIndex::SectionNames() const
{
    std::vector<std::string> names;
    // The first, before any header, has no name.
    for (size_t s = 1; s < m_sections.size(); ++s) {
        if (m_sections[s].name.length > 0)
            names.push_back(ToAnsi(m_text.data() + m_sections[s].name.begin,
                                   m_sections[s].name.length));
    }
    return names;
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
