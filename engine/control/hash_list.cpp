#include "engine/control/hash_list.h"

#include "common/control_file.h"

namespace vt {

namespace {

// A RequireHashes value is read whole with this buffer; a longer one is set.
constexpr size_t kRequireHashesSize = 32;

// One pair of enclosing double quotes goes, as the profile functions take them
// off a value read alone.
std::string Unquoted(const std::string& text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

} // namespace

const CListedHash* CHashList::Find(const std::string& item) const
{
    const auto found = m_index.find(m_rules.FoldAsciiUpper(item));
    return found == m_index.end() ? nullptr : &m_entries[found->second];
}

void CHashList::Add(const std::string& item, const std::string& value)
{
    CListedHash entry;
    entry.item = item;
    entry.text = Unquoted(value);
    entry.wellFormed = ParseSha256Hex(entry.text.c_str(), &entry.digest);
    const std::string key = m_rules.FoldAsciiUpper(item);
    const auto found = m_index.find(key);
    if (found == m_index.end()) {
        m_index.emplace(key, m_entries.size());
        m_entries.push_back(std::move(entry));
        return;
    }
    CListedHash& first = m_entries[found->second];
    const bool same = first.wellFormed && entry.wellFormed && first.digest == entry.digest;
    if (!same)
        first.conflicting = true;
}

bool RequireHashesValue(const std::string& text)
{
    return !text.empty() && text != "0";
}

CHashList HashListOfLines(const std::vector<std::pair<std::string, std::string>>& lines,
                          const CCharRules& rules)
{
    CHashList list(rules);
    for (const auto& line : lines) {
        // A comment line, or a line with no item in it, names no file.
        if (line.first.empty() || line.first[0] == ';')
            continue;
        list.Add(line.first, line.second);
    }
    return list;
}

CHashList ReadHashList(const CControlReader& control, const CCharRules& rules)
{
    CHashList list = HashListOfLines(control.Lines(kHashesSection), rules);
    const CControlValue required =
        control.Read(ControlKey::RequireHashes, "", kRequireHashesSize);
    list.SetRequired(!required.fits || RequireHashesValue(required.text));
    return list;
}

} // namespace vt
