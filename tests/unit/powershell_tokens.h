// A PowerShell tokenizer for the detection script Vtcheck writes, which no
// PowerShell here can parse. It reads the constructs the script is made of:
// single- and double-quoted strings, line comments, variables, words, and the
// brackets "(", "{", "[" and "@(" with their closers. It finds the first fault
// that would stop the script on every client: a string never closed, a bracket
// closed by the wrong kind, one closed that was never opened, one left open at
// the end.
// A construct the script never uses (a here-string, a block comment, a
// subexpression, a hash table) is a fault too: met in a script, it means the
// generator has grown past what this reader proves.
#pragma once

#include <string>
#include <vector>

namespace vt_test {

enum class PsKind {
    Word,      // a command, keyword, argument or operator such as -eq
    Variable,  // $name, $env:windir, $script:differs
    Text,      // a quoted string, its quotes taken off and its escapes read
    Open,      // ( { [ @(
    Close,     // ) } ]
    Stop,      // the end of a statement: a line break or ';'
    Mark,      // , | = +=
};

struct PsToken {
    PsKind kind = PsKind::Word;
    std::string text;
    int line = 0;    // from 1
    int column = 0;  // from 1, in bytes
    // Inside the body of a function the script defines (the name's own token
    // and the body's braces included).
    bool inFunction = false;
};

struct PsFault {
    std::string what;  // empty: none
    int line = 0;
    int column = 0;
};

struct PsTokens {
    std::vector<PsToken> tokens;
    PsFault fault;  // the first; tokens stop there
};

namespace ps_detail {

struct Bracket {
    std::string open;
    int line;
    int column;
    bool function;
};

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsBreak(char c) { return c == '\r' || c == '\n'; }
inline bool EndsWord(char c)
{
    return IsBlank(c) || IsBreak(c) || c == '(' || c == ')' || c == '{' || c == '}' || c == '[' ||
           c == ']' || c == ';' || c == ',' || c == '|' || c == '\'' || c == '"';
}
inline bool InName(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':';
}
inline char Closer(const std::string& open) { return open == "{" ? '}' : open == "[" ? ']' : ')'; }

class Reader {
public:
    explicit Reader(const std::string& s) : m_s(s) {}

    PsTokens Read()
    {
        while (m_i < m_s.size() && m_out.fault.what.empty())
            Next();
        if (m_out.fault.what.empty() && !m_open.empty()) {
            const Bracket& b = m_open.back();
            Fail(std::string("'") + b.open + "' never closed", b.line, b.column);
        }
        return m_out;
    }

private:
    char At(size_t i) const { return i < m_s.size() ? m_s[i] : '\0'; }

    void Fail(const std::string& what, int line, int column)
    {
        m_out.fault = PsFault{what, line, column};
    }

    // Moves past one byte, counting lines: "\r\n" is one break, as is a lone '\r'.
    void Step()
    {
        const char c = m_s[m_i++];
        if (c == '\n' || (c == '\r' && At(m_i) != '\n')) {
            ++m_line;
            m_lineStart = m_i;
        }
    }

    int Column() const { return static_cast<int>(m_i - m_lineStart) + 1; }

    void Add(PsKind kind, std::string text, int line, int column)
    {
        bool inFunction = m_pendingFunction;
        for (const Bracket& b : m_open)
            inFunction = inFunction || b.function;
        m_out.tokens.push_back(PsToken{kind, std::move(text), line, column, inFunction});
    }

    void Next()
    {
        const char c = m_s[m_i];
        const int line = m_line;
        const int column = Column();
        if (IsBlank(c)) {
            Step();
            return;
        }
        if (IsBreak(c)) {
            Step();
            if (c == '\r' && At(m_i) == '\n')
                Step();
            Add(PsKind::Stop, "\n", line, column);
        } else if (c == ';') {
            Step();
            Add(PsKind::Stop, ";", line, column);
        } else if (c == '#') {
            while (m_i < m_s.size() && !IsBreak(m_s[m_i]))
                Step();
            return;
        } else if (c == '\'') {
            SingleQuoted(line, column);
        } else if (c == '"') {
            DoubleQuoted(line, column);
        } else if (c == '(' || c == '{' || c == '[') {
            Step();
            Open(std::string(1, c), line, column);
        } else if (c == '@' && At(m_i + 1) == '(') {
            Step();
            Step();
            Open("@(", line, column);
        } else if (c == '@' || (c == '$' && (At(m_i + 1) == '(' || At(m_i + 1) == '{')) ||
                   (c == '<' && At(m_i + 1) == '#')) {
            Fail(std::string("'") + c + At(m_i + 1) + "' is not read by this checker", line, column);
        } else if (c == ')' || c == '}' || c == ']') {
            Close(c, line, column);
        } else if (c == ',' || c == '|') {
            Step();
            Add(PsKind::Mark, std::string(1, c), line, column);
        } else if (c == '$') {
            std::string name(1, c);
            for (Step(); m_i < m_s.size() && InName(m_s[m_i]); Step())
                name += m_s[m_i];
            Add(PsKind::Variable, name, line, column);
        } else {
            std::string word;
            for (; m_i < m_s.size() && !EndsWord(m_s[m_i]); Step())
                word += m_s[m_i];
            const bool mark = word == "=" || word == "+=";
            // The name after "function": the next '{' is that function's body.
            m_pendingFunction = m_pendingFunction || m_functionNext;
            Add(mark ? PsKind::Mark : PsKind::Word, word, line, column);
            m_functionNext = word == "function";
            return;
        }
        m_functionNext = false;
    }

    void Open(const std::string& open, int line, int column)
    {
        const bool body = open == "{" && m_pendingFunction;
        Add(PsKind::Open, open, line, column);
        m_open.push_back(Bracket{open, line, column, body});
        if (body)
            m_pendingFunction = false;
    }

    void Close(char c, int line, int column)
    {
        if (m_open.empty()) {
            Fail(std::string("'") + c + "' closes nothing", line, column);
            return;
        }
        const Bracket b = m_open.back();
        if (Closer(b.open) != c) {
            Fail(std::string("'") + c + "' closes the '" + b.open + "' of line " + std::to_string(b.line) +
                     " column " + std::to_string(b.column),
                 line, column);
            return;
        }
        Step();
        Add(PsKind::Close, std::string(1, c), line, column);
        m_open.pop_back();
    }

    // '' inside is one quote; nothing else is special.
    void SingleQuoted(int line, int column)
    {
        std::string text;
        for (Step();; Step()) {
            if (m_i >= m_s.size()) {
                Fail("a string never closed", line, column);
                return;
            }
            if (m_s[m_i] == '\'') {
                if (At(m_i + 1) != '\'')
                    break;
                Step();
            }
            text += m_s[m_i];
        }
        Step();
        Add(PsKind::Text, text, line, column);
        m_functionNext = false;
    }

    // A backtick takes the next character as it is ("`t" and "`n" as the
    // script means them); a variable's name is kept as written.
    void DoubleQuoted(int line, int column)
    {
        std::string text;
        for (Step();; Step()) {
            if (m_i >= m_s.size()) {
                Fail("a string never closed", line, column);
                return;
            }
            const char c = m_s[m_i];
            if (c == '"')
                break;
            if (c == '$' && (At(m_i + 1) == '(' || At(m_i + 1) == '{')) {
                Fail(std::string("'$") + At(m_i + 1) + "' in a string is not read by this checker", m_line,
                     Column());
                return;
            }
            if (c == '`') {
                Step();
                if (m_i >= m_s.size()) {
                    Fail("a string never closed", line, column);
                    return;
                }
                const char e = m_s[m_i];
                text += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
                continue;
            }
            text += c;
        }
        Step();
        Add(PsKind::Text, text, line, column);
        m_functionNext = false;
    }

    const std::string& m_s;
    size_t m_i = 0;
    int m_line = 1;
    size_t m_lineStart = 0;
    std::vector<Bracket> m_open;
    bool m_functionNext = false;
    bool m_pendingFunction = false;
    PsTokens m_out;
};

} // namespace ps_detail

inline PsTokens TokenizePowerShell(const std::string& script) { return ps_detail::Reader(script).Read(); }

} // namespace vt_test
