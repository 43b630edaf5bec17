// The [Hashes] section: the SHA-256 an update's author took of each source, so
// that a file damaged on its way to the user is never copied. Keys are items as
// File lists them; they match an item without regard to the case of ASCII
// letters, whole character by whole character.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/control_reader.h"
#include "platform/mbcs.h"
#include "platform/sha256.h"

namespace vt {

// What [Hashes] gives one item.
struct CListedHash {
    std::string item;  // the key, as the file spells it (the first of its duplicates)
    std::string text;  // the value, as the file gives it
    // The value is 64 hexadecimal digits; digest holds them.
    bool wellFormed = false;
    Sha256Digest digest{};
    // The item is named again with another value: neither can be trusted.
    bool conflicting = false;
};

class CHashList {
public:
    // True when the run checks hashes at all: [Hashes] has a line, or
    // RequireHashes is set. Otherwise every item is copied as it always was.
    bool Active() const { return m_required || !m_entries.empty(); }
    // [Control] RequireHashes: an item without a hash fails.
    bool Required() const { return m_required; }

    // The hash [Hashes] gives item; null when it names no such item.
    const CListedHash* Find(const std::string& item) const;

    // Every item [Hashes] names, in the file's order, each once.
    const std::vector<CListedHash>& Entries() const { return m_entries; }

    // Adds a line of [Hashes]: a later line naming the same item conflicts with
    // the first unless it gives the very same digest.
    void Add(const std::string& item, const std::string& value);
    void SetRequired(bool required) { m_required = required; }

    explicit CHashList(const CCharRules& rules = CCharRules()) : m_rules(rules) {}

private:
    CCharRules m_rules;
    bool m_required = false;
    std::vector<CListedHash> m_entries;
    // Item with its ASCII letters folded → its entry.
    std::unordered_map<std::string, size_t> m_index;
};

// [Hashes] and [Control] RequireHashes of the control file.
CHashList ReadHashList(const CControlReader& control, const CCharRules& rules);

// The list the lines of a [Hashes] section give (name and value each, as the
// control file's index gives them), RequireHashes left unset.
CHashList HashListOfLines(const std::vector<std::pair<std::string, std::string>>& lines,
                          const CCharRules& rules);

// True when a RequireHashes value sets it: anything but absent, empty or 0.
bool RequireHashesValue(const std::string& text);

} // namespace vt
