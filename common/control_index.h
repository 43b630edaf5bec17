// An in-memory index of a profile (INI) file's sections and keys that answers
// reads exactly as the Windows profile functions answer them for a file without
// a byte order mark, so that a control file is read once instead of once per key.
//
// The profile functions read an ANSI file as text of the ANSI code page turned
// into Unicode as a whole, parse it in Unicode and turn each value back; doing
// the same here (with the same conversion calls) is what keeps a double-byte
// character's trail byte from ever being taken for '[', ']', '=' or a blank, and
// an invalid byte sequence mangled exactly as they mangle it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vt {

class CControlIndex {
public:
    // Indexes text, the bytes of a file, read as text of the ANSI code page.
    explicit CControlIndex(const std::string& text);

    // The value of key in section as the file holds it, without the blanks around
    // it, quotes kept; false when the profile functions would give the default (no
    // such section, no such key, or the key's first line holds no '=').
    bool Find(const char* section, const char* key, std::wstring& value) const;

    // Where that value lies in text, the bytes this index was made from: its
    // bytes [begin, end), as Find gives it (blanks around it left out, quotes
    // kept). False when Find is, or when the text holds a byte sequence the
    // code page does not define, whose characters cannot be told byte by byte.
    bool FindBytes(const std::string& text, const char* section, const char* key, size_t& begin,
                   size_t& end) const;

    // The default as the profile functions take it (null reads as empty): without
    // its trailing spaces, quotes kept.
    static std::wstring DefaultValue(const char* defaultValue);

    // What the profile functions leave in a buffer of size bytes (size > 0) for
    // value, the zero not counted: one pair of enclosing quotes goes, the text is
    // turned into the ANSI code page and cut to size - 1 bytes. A quoted value of
    // exactly size - 1 characters loses its last one although it would fit: the
    // closing quote is counted when the quotes are taken off.
    static std::string BufferText(const std::wstring& value, size_t size);

    // Every line of every section of that name, in file order, as name and value
    // in the ANSI code page (a line without '=' has an empty value): the whole of
    // them, where the profile functions give only the first section and cut it
    // at their buffer.
    std::vector<std::pair<std::string, std::string>> AllLines(const char* section) const;

    // The name of every section, in the file's order, as the profile functions
    // list them: a name as often as a header gives it, no section without a name.
    std::vector<std::string> SectionNames() const;

    // Whether line, one line of a file without its line end, heads a section
    // as this index reads it, and that section's name in the ANSI code page.
    static bool HeadsSection(const std::string& line, std::string& name);

    // Every line of the first section named section, in the file's order, as
    // name and value in the ANSI code page (blanks around them gone, quotes
    // kept); a line without '=' has an empty value. Empty when there is no such
    // section.
    std::vector<std::pair<std::string, std::string>> Lines(const char* section) const;

private:
    struct CSpan {
        size_t begin = 0;
        size_t length = 0;
    };
    struct CKey {
        CSpan name;
        CSpan value;
        bool hasValue = false;
    };
    struct CSection {
        CSpan name;
        size_t firstKey = 0;
        size_t keyCount = 0;
    };

    void IndexLine(size_t begin, size_t end);
    const CKey* FindKey(const char* section, const char* key) const;
    bool Equal(const CSpan& span, const std::wstring& name) const;
    void AddLines(const CSection& section,
                  std::vector<std::pair<std::string, std::string>>& lines) const;

    std::wstring m_text;
    std::vector<CKey> m_keys;
    std::vector<CSection> m_sections;
    // Section name with ASCII letters folded to upper case → its first section.
    std::unordered_map<std::wstring, size_t> m_firstSection;
};

} // namespace vt
