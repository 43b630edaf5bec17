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
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vt {

class CControlIndex {
public:
    // Indexes text, the bytes of a file, read as text of the ANSI code page. The
    // index keeps the bytes and where each section lies, nothing per key: a
    // control file of a hundred thousand sections costs little more than itself.
    explicit CControlIndex(std::string text);

    // The value of key in section as the file holds it, without the blanks around
    // it, quotes kept; false when the profile functions would give the default (no
    // such section, no such key, or the key's first line holds no '=').
    bool Find(const char* section, const char* key, std::wstring& value) const;

    // Where that value lies in the bytes this index was made from: its bytes
    // [begin, end), as Find gives it (blanks around it left out, quotes kept).
    // False when Find is, or when its line holds a byte sequence the code page
    // does not define, whose characters cannot be told byte by byte.
    bool FindBytes(const char* section, const char* key, size_t& begin, size_t& end) const;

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
    // Calls visit with each of them in turn, none kept.
    void VisitSectionNames(const std::function<void(const std::string&)>& visit) const;

    // Whether line, one line of a file without its line end, heads a section
    // as this index reads it, and that section's name in the ANSI code page.
    static bool HeadsSection(const std::string& line, std::string& name);

    // Every line of the first section named section, in the file's order, as
    // name and value in the ANSI code page (blanks around them gone, quotes
    // kept); a line without '=' has an empty value. Empty when there is no such
    // section.
    std::vector<std::pair<std::string, std::string>> Lines(const char* section) const;
    // The names of those lines alone.
    std::vector<std::string> KeyNames(const char* section) const;

private:
    struct CSpan {
        size_t begin = 0;
        size_t length = 0;
    };
    // One line of a section's body as the profile functions read it.
    struct CKeyLine {
        size_t begin = 0;   // its bytes in m_text
        std::wstring text;  // and its text
        CSpan name;         // in text
        CSpan value;
        bool hasValue = false;
    };
    // Where a section lies in m_text: its header line, the lines after it, and
    // the end of those (the next header, or the end of the file). The first
    // section holds the lines before any header and has no header.
    struct CSection {
        uint32_t header = 0;
        uint32_t body = 0;
        uint32_t end = 0;
    };
    // A slot of the table of first sections by name: the section, and the hash
    // of its folded name. kNoSection marks a free slot.
    struct CSlot {
        uint32_t section;
        uint32_t hash;
    };
    static constexpr uint32_t kNoSection = 0xFFFFFFFFu;

    void ReadLine(size_t from, size_t& end, size_t& next, std::wstring& text) const;
    std::wstring FoldedSectionName(size_t section) const;
    void MakeTable();
    size_t FirstSection(const std::wstring& folded) const;
    template <typename Visit>
    void VisitKeys(size_t section, Visit visit) const;
    struct CLastSection;
    // m_last, made for section when it was made for another.
    const CLastSection& LastSection(const char* section) const;
    const CKeyLine* FindKey(const char* section, const char* key) const;
    void AddLines(size_t section, std::vector<std::pair<std::string, std::string>>& lines) const;

    std::string m_text;
    std::vector<CSection> m_sections;
    // Open addressing, a power of two in size, at most half full.
    std::vector<CSlot> m_table;
    // The lines of the section asked for last: a section's keys are read one
    // after another, and each line is turned into Unicode once, not once a key.
    // One index is not read from two threads at once.
    struct CLastSection {
        bool valid = false;
        std::string asked;  // the name as it was asked for
        bool found = false;
        std::vector<CKeyLine> keys;
    };
    mutable CLastSection m_last;
};

} // namespace vt
