#include "tests/unit/page_examples.h"

#include <cctype>
#include <utility>

namespace vt_test {

// Named, not unnamed: the test files are compiled several to a unit.
namespace page_text {

const char kEllipsis[] = "\xE2\x80\xA6";  // '…' in UTF-8, as the page is written

std::string Trimmed(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

std::vector<std::string> TableCells(const std::string& line)
{
    std::string inner = Trimmed(line);
    if (!inner.empty() && inner.front() == '|')
        inner.erase(0, 1);
    if (!inner.empty() && inner.back() == '|')
        inner.pop_back();
    std::vector<std::string> cells;
    size_t from = 0;
    for (;;) {
        const size_t bar = inner.find('|', from);
        cells.push_back(Trimmed(inner.substr(from, bar - from)));
        if (bar == std::string::npos)
            return cells;
        from = bar + 1;
    }
}

// The words of one cell, taken from its start.
class PageWords {
public:
    explicit PageWords(const std::string& text) : m_text(text) {}

    bool AtEnd()
    {
        SkipSeparators();
        return m_at == m_text.size();
    }
    bool Take(const std::string& word)
    {
        SkipSeparators();
        if (m_text.compare(m_at, word.size(), word) != 0)
            return false;
        m_at += word.size();
        return true;
    }
    // `text`, the quotes taken off.
    bool TakeCode(std::string& code)
    {
        SkipSeparators();
        if (m_at >= m_text.size() || m_text[m_at] != '`')
            return false;
        const size_t close = m_text.find('`', m_at + 1);
        if (close == std::string::npos)
            return false;
        code = m_text.substr(m_at + 1, close - m_at - 1);
        m_at = close + 1;
        return true;
    }
    bool TakeNumber(int& number)
    {
        SkipSeparators();
        size_t end = m_at;
        while (end < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[end])))
            ++end;
        if (end == m_at)
            return false;
        number = std::stoi(m_text.substr(m_at, end - m_at));
        m_at = end;
        return true;
    }
    std::string Rest() const { return m_text.substr(m_at); }

private:
    void SkipSeparators()
    {
        for (;;) {
            while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == ',' ||
                                            m_text[m_at] == ';'))
                ++m_at;
            bool joined = false;
            for (const char* word : {"and ", "with "}) {
                const std::string joiner = word;
                if (m_text.compare(m_at, joiner.size(), joiner) == 0) {
                    m_at += joiner.size();
                    joined = true;
                }
            }
            if (!joined)
                return;
        }
    }

    const std::string& m_text;
    size_t m_at = 0;
};

struct PageSystem {
    const char* name;
    int winVer;
    bool ntPlatform;
};

// Longer names first: "NT 4.0" before a name it begins with.
const PageSystem kPageSystems[] = {
    {"NT 4.0", 0x11, true}, {"2000", 0x12, true}, {"95", 1, false}, {"98", 2, false},
    {"Me", 3, false},       {"XP", 0x13, true},   {"Vista", 0, true}, {"7", 0, true},
    {"10", 0, true},        {"11", 0, true},
};

bool ReadMachine(const std::string& text, PageMachine& machine, std::string& fault)
{
    PageWords words(text);
    bool noProduct = false;
    while (!words.AtEnd()) {
        PageProduct* product = machine.products.empty() ? nullptr : &machine.products.back();
        std::string code;
        int number = 0;
        bool system = false;
        if (words.Take("Windows ")) {
            for (const PageSystem& known : kPageSystems) {
                if (words.Take(known.name)) {
                    machine.winVer = known.winVer;
                    machine.ntPlatform = known.ntPlatform;
                    system = true;
                    break;
                }
            }
            if (!system) {
                fault = "no such Windows: " + words.Rest();
                return false;
            }
        } else if (words.Take("no product")) {
            noProduct = true;
        } else if (words.Take("generation 1's Root Directory left behind")) {
            machine.leftoverFolderGeneration = 1;
        } else if (words.Take("generation 2's Root Directory left behind")) {
            machine.leftoverFolderGeneration = 2;
        } else if (words.Take("generation ") && words.TakeNumber(number) && number >= 1 &&
                   number <= 3) {
            PageProduct added;
            added.generation = number;
            machine.products.push_back(added);
        } else if (product != nullptr && product->generation < 3 && words.Take("version ") &&
                   words.TakeCode(code)) {
            product->version = code;
        } else if (product != nullptr && product->generation < 3 && words.Take("no version")) {
            product->version.reset();
        } else if (product != nullptr && product->generation == 3 && words.Take("Release ") &&
                   words.TakeCode(code)) {
            product->release = code;
        } else if (product != nullptr && product->generation == 3 && words.Take("no About file")) {
            product->release.reset();
        } else if (product != nullptr && product->generation == 3 && words.TakeNumber(number) &&
                   words.Take("installed versions")) {
            product->installedVersions = number;
        } else {
            fault = "cannot read the machine from here: " + words.Rest();
            return false;
        }
    }
    if (noProduct == !machine.products.empty()) {
        fault = "a machine is either \"no product\" or names its generations";
        return false;
    }
    return true;
}

bool ReadDevices(const std::string& text, PageMachine& machine, std::string& fault)
{
    PageWords words(text);
    if (words.Take("none")) {
        if (!words.AtEnd())
            fault = "nothing may follow none";
        return words.AtEnd();
    }
    while (!words.AtEnd()) {
        PageDevice* device = machine.devices.empty() ? nullptr : &machine.devices.back();
        std::string code;
        if (words.TakeCode(code)) {
            if (!words.Take(":")) {
                fault = "a device's name is followed by ':'";
                return false;
            }
            machine.devices.push_back(PageDevice{code, std::nullopt, std::nullopt});
        } else if (device != nullptr && words.Take("MDL ") && words.TakeCode(code)) {
            device->mdl = code;
        } else if (device != nullptr && words.Take("Port ") && words.TakeCode(code)) {
            device->port = code;
        } else if (words.Take("ModelName ") && words.TakeCode(code)) {
            machine.modelName = code;
        } else if (words.Take("Model Key ") && words.TakeCode(code)) {
            machine.modelKey = code;
        } else if (words.Take("PortType ") && words.TakeCode(code)) {
            machine.portType = code;
        } else {
            fault = "cannot read the devices from here: " + words.Rest();
            return false;
        }
    }
    return true;
}

bool ReadVerdict(const std::string& text, PageVerdict& verdict, std::string& fault)
{
    const std::string skipped = "skipped: ";
    if (text == "applies" || (text.rfind("applies (", 0) == 0 && text.back() == ')')) {
        verdict.applies = true;
        return true;
    }
    if (text.rfind(skipped, 0) != 0) {
        fault = "a verdict is \"applies\", \"applies (a note)\" or \"skipped: the reason\"";
        return false;
    }
    const std::string reason = text.substr(skipped.size());
    size_t from = 0;
    std::vector<std::string> pieces;
    for (;;) {
        const size_t cut = reason.find(kEllipsis, from);
        pieces.push_back(Trimmed(reason.substr(from, cut - from)));
        if (cut == std::string::npos)
            break;
        from = cut + sizeof kEllipsis - 1;
    }
    verdict.cutAtStart = pieces.front().empty();
    verdict.cutAtEnd = pieces.back().empty();
    for (std::string& piece : pieces) {
        if (!piece.empty())
            verdict.pieces.push_back(std::move(piece));
    }
    if (verdict.pieces.empty()) {
        fault = "a skipped verdict gives some of its reason";
        return false;
    }
    return true;
}

// The one numbered section of an ini block.
bool EntrySectionOf(const std::vector<std::string>& block, std::string& section)
{
    int found = 0;
    for (const std::string& raw : block) {
        const std::string line = Trimmed(raw);
        if (line.size() < 3 || line.front() != '[' || line.back() != ']')
            continue;
        const std::string name = line.substr(1, line.size() - 2);
        if (name.find_first_not_of("0123456789") == std::string::npos) {
            section = name;
            ++found;
        }
    }
    return found == 1;
}

} // namespace page_text

std::vector<PageExample> ReadPageExamples(const std::string& text,
                                          std::vector<std::string>& faults)
{
    std::vector<std::string> lines;
    for (size_t from = 0; from <= text.size();) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        from = end + 1;
    }
    auto fault = [&](size_t index, const std::string& what) {
        faults.push_back("line " + std::to_string(index + 1) + ": " + what);
    };
    std::vector<PageExample> examples;
    std::vector<std::string> block;  // the last ini block
    bool haveBlock = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = page_text::Trimmed(lines[i]);
        if (line.rfind("```", 0) == 0) {
            const bool ini = page_text::Trimmed(line.substr(3)) == "ini";
            std::vector<std::string> body;
            for (++i; i < lines.size() && page_text::Trimmed(lines[i]) != "```"; ++i)
                body.push_back(lines[i]);
            if (ini) {
                block = std::move(body);
                haveBlock = true;
            }
            continue;
        }
        const std::vector<std::string> header = page_text::TableCells(line);
        if (line.empty() || line.front() != '|' || header.front() != "machine")
            continue;
        if (header != std::vector<std::string>{"machine", "devices", "the section"}) {
            fault(i, "an example's table has the columns machine, devices, the section");
            continue;
        }
        PageExample example;
        example.line = static_cast<int>(i + 1);
        if (!haveBlock || !page_text::EntrySectionOf(block, example.section))
            fault(i, "an example's table follows an ini block of one entry section");
        for (const std::string& blockLine : block)
            example.control += blockLine + "\r\n";
        if (i + 1 >= lines.size() || page_text::Trimmed(lines[i + 1]).rfind("|---", 0) != 0)
            fault(i, "an example's header is followed by |---|---|---|");
        for (i += 2; i < lines.size() && page_text::Trimmed(lines[i]).rfind('|', 0) == 0; ++i) {
            const std::vector<std::string> cells = page_text::TableCells(lines[i]);
            if (cells.size() != 3) {
                fault(i, "a row of an example has three cells");
                continue;
            }
            PageRow row;
            row.line = static_cast<int>(i + 1);
            row.machineText = cells[0];
            row.devicesText = cells[1];
            row.verdictText = cells[2];
            std::string what;
            if (!page_text::ReadMachine(cells[0], row.machine, what) ||
                !page_text::ReadDevices(cells[1], row.machine, what) ||
                !page_text::ReadVerdict(cells[2], row.verdict, what)) {
                fault(i, what);
                continue;
            }
            example.rows.push_back(std::move(row));
        }
        --i;  // the line after the table is read again
        examples.push_back(std::move(example));
    }
    return examples;
}

bool ReasonMatches(const PageVerdict& verdict, const std::string& why)
{
    const std::vector<std::string>& pieces = verdict.pieces;
    size_t at = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
        const std::string& piece = pieces[k];
        const bool first = k == 0;
        const bool last = k + 1 == pieces.size();
        size_t found = why.find(piece, at);
        // The last piece ends the reason, unless the page cut it there.
        if (last && !verdict.cutAtEnd) {
            const bool ends = why.size() >= at + piece.size() &&
                              why.compare(why.size() - piece.size(), piece.size(), piece) == 0;
            found = ends ? why.size() - piece.size() : std::string::npos;
        }
        if (found == std::string::npos || (first && !verdict.cutAtStart && found != 0))
            return false;
        at = found + piece.size();
    }
    return true;
}

} // namespace vt_test
