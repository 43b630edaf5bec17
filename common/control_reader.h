// Reading the values of a control file: the program, the library and Vtcheck
// read every key through this, so that a value can never be read two ways. Every
// read names the size of the buffer the value is read with, so that a value
// reads alike wherever it is read, and tells a value that did not fit from one
// that did.
//
// The file is read once, at the first read, into an index that gives the very
// values the profile functions give; reading through them once per key costs
// sections times file size. A file the index cannot stand in for (one that starts
// with a byte order mark, which the profile functions read as Unicode, or one
// that cannot be read whole) is read through the profile functions.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/control_file.h"

namespace vt {

class CControlIndex;

struct CControlValue {
    std::string text;  // at most size - 1 characters: cut when it did not fit
    bool fits = true;
};

class CControlReader {
public:
    explicit CControlReader(std::string file);
    ~CControlReader();
    CControlReader(const CControlReader&) = default;
    CControlReader& operator=(const CControlReader&) = default;

    const std::string& File() const { return m_file; }

    // The value of key in section, or defaultValue when the key is absent; read
    // with a buffer of size characters, terminating zero included.
    CControlValue Read(const std::string& section, const char* key, const char* defaultValue,
                       size_t size) const;

    // The number key gives, read as the profile functions read a number: the
    // value as a buffer of kNumberSize characters holds it, blanks and one sign
    // before the digits, "0x", "0o" or "0b" before them for another base, the
    // digits up to the first that is not one, wrapped to 32 bits. defaultValue
    // when the key is absent or empty.
    int ReadInt(const std::string& section, const char* key, int defaultValue) const;

    // A key of [Control], read by its name in the list of them.
    CControlValue Read(ControlKey key, const char* defaultValue, size_t size) const
    {
        return Read(kControlSection, ControlKeyName(key), defaultValue, size);
    }
    int ReadInt(ControlKey key, int defaultValue) const
    {
        return ReadInt(kControlSection, ControlKeyName(key), defaultValue);
    }

    // The buffer a number is read with, terminating zero included: a longer
    // value is cut, as it is for the profile functions.
    static constexpr size_t kNumberSize = 30;

    // The names of the file's sections, in the file's order, as often as a
    // header gives them; a section without a name is not among them.
    std::vector<std::string> SectionNames() const;
    // Calls visit with each of them in turn, none kept: a file of many sections
    // need not be listed whole.
    void VisitSectionNames(const std::function<void(const std::string&)>& visit) const;

    // Every name=value line of section, in the file's order, duplicate names
    // included; the blanks around a name or value are gone, quotes are kept.
    std::vector<std::pair<std::string, std::string>> Lines(const std::string& section) const;
    // The names of those lines alone, as cheap to read as the section's values.
    std::vector<std::string> KeyNames(const std::string& section) const;

    // True when the section has a non-empty Method: the list of entry sections
    // ends at the first number without one.
    bool HasMethod(const std::string& section) const;

    // Calls visit with the name of each entry section in the order they are
    // applied: [1], [2], ... up to the first number without Method, whose name
    // is returned.
    std::string VisitEntrySections(const std::function<void(const std::string&)>& visit) const;

private:
    // The index, built at the first read; null when the profile functions answer.
    const CControlIndex* Index() const;

    std::string m_file;
    mutable bool m_loaded = false;
    mutable std::shared_ptr<const CControlIndex> m_index;
};

} // namespace vt
