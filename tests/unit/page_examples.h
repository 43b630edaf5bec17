// The examples of docs/control-file.md, read from the page: a control-file
// section fenced as ini, then a table of machines and what the section does
// on each. The page's words for a machine are a small fixed language, so that
// a row the reader cannot take fails rather than passes unread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vt_test {

struct PageProduct {
    int generation = 0;
    std::optional<std::string> version;  // generations 1 and 2: the Version value
    std::optional<std::string> release;  // generation 3: the About file's Release
    int installedVersions = 1;           // generation 3: subkeys of InstallVersions
};

struct PageDevice {
    std::string name;
    std::optional<std::string> mdl;
    std::optional<std::string> port;
};

struct PageMachine {
    int winVer = 0x13;  // Windows XP unless the row says otherwise
    bool ntPlatform = true;
    std::vector<PageProduct> products;  // in the order the row gives them
    // The generation (1 or 2) whose Root Directory key an uninstalled product
    // left behind, naming a folder without an About file; 0: none.
    int leftoverFolderGeneration = 0;
    std::vector<PageDevice> devices;    // registered devices (generation 3's key)
    std::optional<std::string> modelName;  // the legacy values of generations 1 and 2
    std::optional<std::string> modelKey;
    std::optional<std::string> portType;
};

// "applies", or "skipped: " and the reason, in pieces the page cut out with '…'.
struct PageVerdict {
    bool applies = false;
    std::vector<std::string> pieces;
    bool cutAtStart = false;  // the reason begins with '…'
    bool cutAtEnd = false;
};

struct PageRow {
    int line = 0;
    std::string machineText;
    std::string devicesText;
    std::string verdictText;
    PageMachine machine;
    PageVerdict verdict;
};

struct PageExample {
    int line = 0;         // of the table's header
    std::string control;  // the ini block before it, with \r\n line ends
    std::string section;  // its one entry section's number
    std::vector<PageRow> rows;
};

// Every example of text; what cannot be read is added to faults as
// "line N: what".
std::vector<PageExample> ReadPageExamples(const std::string& text,
                                          std::vector<std::string>& faults);

// Whether why is the reason the verdict gives: its pieces in order, the first
// at the start and the last at the end unless cut there.
bool ReasonMatches(const PageVerdict& verdict, const std::string& why);

} // namespace vt_test
