// An entry section of the control file, read once into a value: every key the
// checks, the destination and the files take from it.
#pragma once

#include <string>
#include <vector>

#include "common/control_reader.h"
#include "engine/control/unknown_keys.h"
#include "platform/mbcs.h"

namespace vt {

// A comma-separated value and its items, as GetNextListItem takes it apart.
struct CListValue {
    bool present = false;  // read as a non-empty text (an absent OS reads as ALL)
    bool fits = true;      // false: longer than its buffer, and cut
    std::string text;
    std::vector<std::string> items;
};

// Where the destination is found: Method, and the value of the key Method names.
struct CDestinationSpec {
    std::string section;
    std::string method;    // empty: no Method
    std::string location;  // the value of the key named by Method
    bool locationFound = false;  // that key gives a non-empty text
    bool fits = true;            // neither value was cut by its buffer
};

struct CEntrySection {
    std::string name;  // the decimal number, as text
    CDestinationSpec destination;
    CListValue os;     // "ALL" when absent; present but empty names no system
    CListValue availableVer;
    CListValue port;
    CListValue mdl;
    CListValue model;
    CListValue file;
    // The keys of the section that its reading asks for none of.
    std::vector<CUnknownKey> unknownKeys;
};

// The keys a destination is read by: Method, and the key it names when it names one.
std::vector<std::string> DestinationKeys(const CDestinationSpec& spec);
// The keys ReadEntrySection reads a section by, whose destination is spec.
std::vector<std::string> EntrySectionKeys(const CDestinationSpec& spec);

CDestinationSpec ReadDestinationSpec(const CControlReader& control, const std::string& section);
CEntrySection ReadEntrySection(const CControlReader& control, const std::string& section,
                               const CCharRules& rules);

} // namespace vt
