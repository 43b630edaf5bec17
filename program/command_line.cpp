#include "program/command_line.h"

#include <iterator>
#include <vector>

#include "common/nearest_name.h"
#include "common/quote.h"

namespace vt {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The words of the arguments; a pair of double quotes keeps blanks in a word
// and is not part of it. Every byte that is not a blank or a quote belongs to a
// word, whatever the code page: neither is ever the trail byte of a character.
std::vector<std::string> SplitWords(const char* text)
{
    std::vector<std::string> words;
    if (text == nullptr)
        return words;
    const char* p = text;
    for (;;) {
        while (IsBlank(*p))
            ++p;
        if (*p == '\0')
            return words;
        std::string word;
        bool quoted = false;
        for (; *p != '\0' && (quoted || !IsBlank(*p)); ++p) {
            if (*p == '"')
                quoted = !quoted;
            else
                word += *p;
        }
        words.push_back(word);
    }
}

bool SameName(const std::string& word, const char* name)
{
    if (word.size() < 2 || (word[0] != '/' && word[0] != '-'))
        return false;
    size_t i = 1;
    for (; i < word.size() && name[i - 1] != '\0'; ++i) {
        char c = word[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i - 1])
            return false;
    }
    return i == word.size() && name[i - 1] == '\0';
}

constexpr const char* kSwitchNames[] = {"quiet", "norestart", "forcerestart", "?",
                                        "log",   "undo",      "keepundo",     "dropundo"};

// A word that is one of the switches: after /log it is a forgotten file name,
// not a file whose name a tool meant.
bool IsSwitch(const std::string& word)
{
    for (const char* name : kSwitchNames) {
        if (SameName(word, name))
            return true;
    }
    return false;
}

// Why word is not understood: a switch without its file, a switch or a word
// of no switch, and the switch it most likely meant, with its own '/' or '-'.
std::string ProblemOf(const std::string& word)
{
    if (word.empty())
        return "an empty word (\"\") is not a switch";
    if (IsSwitch(word))
        return Quote(word) + " needs a file name after it";
    const bool marked = word[0] == '/' || word[0] == '-';
    const std::vector<std::string> names(std::begin(kSwitchNames), std::end(kSwitchNames));
    const std::string nearest = NearestName(marked ? word.substr(1) : word, names);
    const std::string meant =
        nearest.empty() ? std::string()
                        : " (did you mean " + Quote(std::string(1, marked ? word[0] : '/') + nearest) +
                              "?)";
    return (marked ? "unknown switch " + Quote(word) : Quote(word) + " is not a switch") + meant;
}

} // namespace

CRunSwitches ParseRunSwitches(const char* arguments)
{
    CRunSwitches switches;
    const std::vector<std::string> words = SplitWords(arguments);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (SameName(word, "quiet")) {
            switches.quiet = true;
        } else if (SameName(word, "norestart")) {
            switches.noRestart = true;
        } else if (SameName(word, "forcerestart")) {
            switches.forceRestart = true;
        } else if (SameName(word, "?")) {
            switches.usage = true;
        } else if (SameName(word, "undo")) {
            switches.undo = true;
        } else if (SameName(word, "keepundo")) {
            switches.keepUndo = true;
        } else if (SameName(word, "dropundo")) {
            switches.dropUndo = true;
        } else if (SameName(word, "log") && i + 1 < words.size() && !words[i + 1].empty() &&
                   !IsSwitch(words[i + 1])) {
            switches.logFile = words[++i];
        } else if (switches.notUnderstood.empty()) {
            switches.notUnderstood = word.empty() ? std::string("\"\"") : word;
            switches.problem = ProblemOf(word);
        }
    }
    // Asking for both restarts is a contradiction, not a choice to guess.
    if (switches.noRestart && switches.forceRestart && switches.notUnderstood.empty()) {
        switches.notUnderstood = "/norestart with /forcerestart";
        switches.problem = "/norestart with /forcerestart: the restart cannot be both left and made";
    }
    // Each undo switch asks for another run: two of them leave none to make.
    const struct {
        bool both;
        const char* words;
        const char* why;
    } clashes[] = {
        {switches.undo && switches.keepUndo, "/undo with /keepundo",
         "the update cannot be taken back and applied in one run"},
        {switches.undo && switches.dropUndo, "/undo with /dropundo",
         "the undo set cannot be both used and removed"},
        {switches.keepUndo && switches.dropUndo, "/keepundo with /dropundo",
         "the undo set cannot be both kept and removed"},
    };
    for (const auto& clash : clashes) {
        if (clash.both && switches.notUnderstood.empty()) {
            switches.notUnderstood = clash.words;
            switches.problem = std::string(clash.words) + ": " + clash.why;
        }
    }
    return switches;
}

UndoAsk UndoAskOf(const CRunSwitches& switches)
{
    if (switches.undo)
        return UndoAsk::Undo;
    if (switches.dropUndo)
        return UndoAsk::Drop;
    if (switches.keepUndo)
        return UndoAsk::Keep;
    return UndoAsk::None;
}

} // namespace vt
