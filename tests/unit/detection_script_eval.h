// A detection script's lines evaluated as PowerShell would evaluate them on a
// test's machine (there is no PowerShell here to run them): its facts check,
// each Test-Fact line's reader asked of the fixture's scratch registry and
// folders, and its Test-File lines. Each reader here mirrors the script's own
// function of that name.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/control_reader.h"
#include "tests/unit/fixtures.h"
#include "tests/unit/sha256_text.h"

namespace vt_test {

// A word of a script line: a text, or a list of them (@(...)), or a command in
// parentheses whose first word is its name.
struct ScriptWord {
    std::string text;
    std::vector<ScriptWord> words;  // a list's or a command's
    bool command = false;
};

class ScriptLine {
public:
    explicit ScriptLine(const std::string& line) : m_s(line) {}

    // The words up to the end, or up to the closing character of a list or command.
    std::vector<ScriptWord> Words(char close = '\0')
    {
        std::vector<ScriptWord> words;
        while (m_i < m_s.size() && m_s[m_i] != close) {
            if (m_s[m_i] == ' ' || m_s[m_i] == ',') {
                ++m_i;
                continue;
            }
            words.push_back(Word());
        }
        ++m_i;
        return words;
    }

private:
    ScriptWord Word()
    {
        ScriptWord word;
        if (m_s[m_i] == '\'') {
            for (++m_i; m_i < m_s.size(); ++m_i) {
                if (m_s[m_i] == '\'' && (m_i + 1 >= m_s.size() || m_s[m_i + 1] != '\''))
                    break;
                word.text += m_s[m_i];
                m_i += m_s[m_i] == '\'' ? 1 : 0;
            }
            ++m_i;
        } else if (m_s.compare(m_i, 2, "@(") == 0) {
            m_i += 2;
            word.words = Words(')');
        } else if (m_s[m_i] == '(') {
            ++m_i;
            word.words = Words(')');
            word.command = true;
            // A text in the running machine's code page, from its bytes.
            if (!word.words.empty() && word.words[0].text == "Get-Ansi") {
                const std::string hex = word.words[1].text;
                word = ScriptWord();
                for (size_t i = 0; i + 1 < hex.size(); i += 2)
                    word.text += static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
            }
        } else {
            while (m_i < m_s.size() && m_s[m_i] != ' ' && m_s[m_i] != ')' && m_s[m_i] != ',')
                word.text += m_s[m_i++];
        }
        return word;
    }

    std::string m_s;
    size_t m_i = 0;
};

// What the script's readers find on a test's machine: HKLM is its scratch root.
struct ScriptMachine {
    HKEY root = nullptr;
    std::string windows;  // the version record, "5.1 2"

    std::string ValueFact(HKEY key, const std::string& name, size_t size) const
    {
        char text[4096] = {};
        DWORD bytes = sizeof text - 1;
        if (RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(text),
                             &bytes) != ERROR_SUCCESS ||
            std::string(text).size() >= size)
            return "no value";
        return "=" + std::string(text);
    }

    std::vector<std::string> Subkeys(HKEY key, size_t size) const
    {
        std::vector<std::string> names;
        char name[1024];
        for (DWORD i = 0;; ++i) {
            DWORD n = sizeof name;
            if (RegEnumKeyExA(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                return names;
            if (n < size)
                names.push_back(name);
        }
    }

    std::string Evaluate(const ScriptWord& reader) const
    {
        const std::vector<ScriptWord>& w = reader.words;
        const std::string& name = w.at(0).text;
        if (name == "Get-WindowsFact")
            return windows;
        HKEY key = nullptr;
        if (name == "Get-RegFact" || name == "Get-DevicesFact") {
            if (RegOpenKeyExA(root, w.at(2).text.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
                return "no key";
            std::string fact = name == "Get-RegFact"
                                   ? ValueFact(key, w.at(3).text, std::stoul(w.at(4).text))
                                   : "=";
            for (const std::string& device : name == "Get-RegFact" ? std::vector<std::string>() : Subkeys(key, 32)) {
                HKEY d = nullptr;
                RegOpenKeyExA(key, device.c_str(), 0, KEY_READ, &d);
                std::string mdl = ValueFact(d, "MDL", 260), port = ValueFact(d, "Port", 32);
                fact += (fact == "=" ? "" : "\n") + device + "\t" + (mdl[0] == '=' ? mdl.substr(1) : "") +
                        "\t" + (port[0] == '=' ? port.substr(1) : "");
                RegCloseKey(d);
            }
            RegCloseKey(key);
            return fact;
        }
        if (name == "Get-FirstKeyFact") {
            const size_t size = std::stoul(w.at(4).text);
            for (size_t i = 0; i < w.at(2).words.size(); ++i) {
                const std::string& subkey = w[2].words[i].text;
                if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
                    continue;
                std::string fact = subkey + " ";
                if (w[3].words[i].text == "\\") {
                    fact += "subkeys =";
                    const std::vector<std::string> names = Subkeys(key, size);
                    for (size_t n = 0; n < names.size(); ++n)
                        fact += (n == 0 ? "" : "\\") + names[n];
                } else {
                    fact += ValueFact(key, w[3].words[i].text, size);
                }
                RegCloseKey(key);
                return fact;
            }
            return "no key";
        }
        if (name == "Get-ReleaseFact") {
            std::string release = vt::CControlReader(w.at(1).text).Read("Version", "Release", "", 31).text;
            while (!release.empty() && std::isalpha(static_cast<unsigned char>(release.back())))
                release.pop_back();
            return "=" + release;
        }
        ADD_FAILURE() << "no reader " << name;
        return std::string();
    }
};

struct FactsAnswer {
    bool differ = false;
    std::vector<std::string> differing;  // the names of the facts that differ
};

// The script's facts check on machine.
inline FactsAnswer CheckFacts(const std::string& script, const ScriptMachine& machine)
{
    FactsAnswer answer;
    size_t at = 0;
    for (size_t found; (found = script.find("    Test-Fact ", at)) != std::string::npos; at = found + 1) {
        ScriptLine line(script.substr(found + 14, script.find("\r\n", found) - found - 14));
        const std::vector<ScriptWord> words = line.Words();
        const std::string here = machine.Evaluate(words.at(1));
        bool same = false;
        for (const ScriptWord& written : words.at(2).words)
            same = same || written.text == here;
        if (!same) {
            answer.differ = true;
            answer.differing.push_back(words.at(0).text + ": " + words[2].words.at(0).text + " / " + here);
        }
    }
    return answer;
}

// Whether every Test-File line of the script finds its file, of its size and
// hash; app is the product folder the script reads from the registry.
inline bool FilesInPlace(const std::string& script, const std::string& app)
{
    bool inPlace = true;
    size_t at = 0;
    const std::string call = "(Test-File ";
    for (size_t found; (found = script.find(call, at)) != std::string::npos; at = found + 1) {
        if (script.compare(found - 1, 1, " ") != 0)
            continue;  // the function's own definition
        ScriptLine line(script.substr(found + call.size()));
        const std::vector<ScriptWord> words = line.Words(')');
        const ScriptWord& where = words.at(0);
        const std::string path = where.command ? (where.words.at(0).text == "$app" ? app : "?") +
                                                     where.words.at(2).text
                                               : where.text;
        const DWORD attributes = GetFileAttributesA(path.c_str());
        inPlace = inPlace && attributes != INVALID_FILE_ATTRIBUTES &&
                  ReadFile(path).size() == std::stoul(words.at(1).text) &&
                  HexOf(ReadFile(path)) == words.at(2).text;
    }
    return inPlace;
}

} // namespace vt_test
