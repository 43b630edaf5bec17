// The control reader reads the file once into an index; these tests hold every
// value it gives against what the profile functions give for the same key, with
// the same default and buffer size, over small files that each show one of the
// profile functions' rules, a generated corpus of hostile files, and the control
// files the other tests and the sample update use.
//
// Run once in the code page of the test run (1252) and once more, by a test of
// its own, under a Japanese locale (code page 932), where a trail byte can equal
// ']', '[' or '\' and a broken double-byte sequence swallows the byte after it.
// Run again under each Windows personality the updater is for (Windows 95 to 7),
// each by a test of its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/control_reader.h"
#include "platform/profile.h"
#include "tests/unit/fixtures.h"
#include "tests/unit/hostile_control.h"
#include "tests/unit/profile_corpus.h"

namespace {

using vt_test::ProfileCorpusFile;

// What the profile functions give: the reader's own answer before it had an index.
vt::CControlValue ProfileRead(const std::string& file, const std::string& section,
                              const char* key, const char* defaultValue, size_t size)
{
    vt::CControlValue value;
    std::string buffer(size + 1, '\0');
    const DWORD n = vt::ReadProfileText(file.c_str(), section.c_str(), key, defaultValue,
                                        size == 0 ? nullptr : &buffer[0],
                                        static_cast<DWORD>(size), &value.fits);
    buffer.resize(n);
    value.text = buffer;
    return value;
}

std::string Escaped(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        char hex[8];
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

std::string FoldedVariant(const std::string& name, bool upper)
{
    std::string out = name;
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The names as written, in another letter case, or with blanks around them: each
// name one way, in turn, since every read through the profile functions costs.
std::vector<std::string> Variants(const std::set<std::string>& names, bool upper)
{
    std::vector<std::string> out;
    size_t turn = upper ? 0 : 1;
    for (const std::string& name : names) {
        switch (turn++ % 3) {
        case 0: out.push_back(name); break;
        case 1: out.push_back(FoldedVariant(name, upper)); break;
        default: out.push_back(" \t" + name + " "); break;
        }
    }
    return out;
}

const char* const kDefaults[] = {"D", "", nullptr, "  two  ", "\"q\"", "'q'", "\"q'", "\"\"",
                                 "\"ab\"  ", "ab \t", "\x82\xa0\x82\xa2", "\"\x82\xa0\"", "\x81"};

// Buffers that cut a value of length bytes, just hold it, or hold it with room;
// every small one, where a double-byte value is cut inside a character or a
// quoted one loses its last character.
std::vector<size_t> Sizes(size_t length)
{
    std::vector<size_t> sizes = {length, length + 1, length + 2, 260};
    if (length > 0)
        sizes.push_back(length - 1);
    for (size_t size = 0; size <= length + 2 && size <= 6; ++size)
        sizes.push_back(size);
    return sizes;
}

class CDifferences {
public:
    explicit CDifferences(const std::string& file) : m_file(file), m_reader(file) {}

    // Compares one read; the differences found, at most a few, are kept.
    void Compare(const std::string& section, const std::string& key, const char* defaultValue,
                 size_t size)
    {
        const vt::CControlValue want = ProfileRead(m_file, section, key.c_str(), defaultValue, size);
        const vt::CControlValue got = m_reader.Read(section, key.c_str(), defaultValue, size);
        if ((got.text == want.text && got.fits == want.fits) || m_found.size() >= 8)
            return;
        m_found.push_back("[" + Escaped(section) + "] " + Escaped(key) + " default " +
                          (defaultValue ? Escaped(defaultValue) : "null") + " size " +
                          std::to_string(size) + ": profile \"" + Escaped(want.text) + "\" fits " +
                          std::to_string(want.fits) + ", reader \"" + Escaped(got.text) +
                          "\" fits " + std::to_string(got.fits));
    }

    // The number the key gives, against the profile functions' own reading.
    void CompareNumber(const std::string& section, const std::string& key)
    {
        const int want = static_cast<int>(
            GetPrivateProfileIntA(section.c_str(), key.c_str(), 77, m_file.c_str()));
        const int got = m_reader.ReadInt(section, key.c_str(), 77);
        if (got == want || m_found.size() >= 8)
            return;
        m_found.push_back("[" + Escaped(section) + "] " + Escaped(key) + " as a number: profile " +
                          std::to_string(want) + ", reader " + std::to_string(got));
    }

    // The section names, against the profile functions' list.
    void CompareSectionNames()
    {
        const std::vector<std::string> want = vt::ReadProfileSectionNames(m_file.c_str());
        const std::vector<std::string> got = m_reader.SectionNames();
        if (got == want || m_found.size() >= 8)
            return;
        std::string text = "section names: profile";
        for (const std::string& name : want)
            text += " [" + Escaped(name) + "]";
        text += ", reader";
        for (const std::string& name : got)
            text += " [" + Escaped(name) + "]";
        m_found.push_back(text);
    }

    const std::vector<std::string>& Found() const { return m_found; }

private:
    std::string m_file;
    vt::CControlReader m_reader;
    std::vector<std::string> m_found;
};

// Every key of every section (and absent ones) read through a reader of file
// and through the profile functions; a value that is there is read with buffers
// of every size that matters, and every default with an absent key.
std::vector<std::string> Differences(const std::string& file, const std::set<std::string>& sections,
                                     const std::set<std::string>& keys)
{
    CDifferences differences(file);
    differences.CompareSectionNames();
    for (const std::string& section : sections) {
        for (const std::string& key : keys)
            differences.CompareNumber(section, key);
    }
    const std::vector<std::string> keyVariants = Variants(keys, false);
    for (const std::string& section : Variants(sections, true)) {
        for (const std::string& key : keyVariants) {
            const vt::CControlValue whole = ProfileRead(file, section, key.c_str(), "D", 1u << 17);
            if (whole.text == "D") {
                differences.Compare(section, key, "D", 1u << 17);
                continue;
            }
            for (size_t size : Sizes(whole.text.size()))
                differences.Compare(section, key, "D", size);
        }
    }
    return differences.Found();
}

void ExpectSameAsProfile(const vt_test::TempDir& dir, const ProfileCorpusFile& file)
{
    const std::string path = dir.Write(file.name + ".ini", file.text);
    for (const std::string& difference : Differences(path, file.sections, file.keys))
        ADD_FAILURE() << file.name << ": " << difference;
}

// Section and key names of a control file found by a rough look at its lines; the
// profile functions, not this, say what they mean.
ProfileCorpusFile NamesOf(const std::string& name, const std::string& text)
{
    ProfileCorpusFile file{name, text, {"", "Absent"}, {"Absent"}};
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find_first_of("\r\n", begin);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(begin, end - begin);
        const size_t close = line.rfind(']');
        if (!line.empty() && line[0] == '[' && close != std::string::npos)
            file.sections.insert(line.substr(1, close - 1));
        else if (line.find('=') != std::string::npos)
            file.keys.insert(line.substr(0, line.find('=')));
        begin = end + 1;
    }
    return file;
}

// The bytes of a literal, zero bytes inside it included.
template <size_t N>
std::string Bytes(const char (&text)[N])
{
    return std::string(text, N - 1);
}

struct RuleCase {
    const char* what;
    std::string text;
    std::set<std::string> sections;  // read besides those found in the text
    std::set<std::string> keys;
};

// Each file shows one rule of the profile functions (found by running them).
const std::vector<RuleCase>& RuleCases()
{
    static const std::vector<RuleCase> cases = {
        {"names_ignore_ascii_case_only",
         "[Sec]\r\nKey=1\r\n\xc4k=2\r\n[\xc4s]\r\nk=3\r\n[\x82\x60]\r\n\x84\x40=4\r\n",
         {"\xe4s", "\x82\x81"}, {"\xe4k", "\x84\x70"}},
        {"first_duplicate_section_wins_unmerged", "[S]\r\na=1\r\n[s]\r\na=2\r\nb=3\r\n", {}, {"b"}},
        {"first_duplicate_key_wins", "[S]\r\nk=1\r\nK=2\r\nk\r\nj\r\nj=late\r\n", {}, {"j"}},
        {"no_comments", "; c=0\r\n[S]\r\n;c=1\r\n#h=2\r\n  ; i=3\r\nv=a;b #c\r\n", {}, {"c", "; i", "h"}},
        {"blanks_around_names_and_values",
         "[ \tS\x0b ]\r\n \t k \x0c\x1a= \t v w \x1a\r\nn=\xa0x\xa0\r\nf=\x81\x40x\x81\x40\r\nc=\x1cx\x1f\r\n",
         {"S"}, {"k"}},
        {"one_pair_of_quotes",
         "[S]\r\nd=\"x\"\r\ns='x'\r\nm=\"x'\r\nq=\"\r\ne=\"\"\r\nb=  \" x \"  \r\ni=\"a\"b\"\r\nt=x\"y\"\r\n"
         "l=\"abcdefgh\"\r\n",
         {}, {}},
        {"headers",
         Bytes("top=0\r\n[]\r\ne=1\r\n[a]b]c\r\nab=2\r\n[open\r\no=3\r\n[open=4\r\n  [in]\r\ni=5\r\n[z\0]\r\nz=6\r\n"),
         {"a", "a]b", "open", "[open", "in", "z"}, {"e", "[open"}},
        {"equals_and_zero_bytes",
         Bytes("[S]\r\nk=a=b\r\n=empty\r\nz\0y=1\r\nv=a\0b\r\nw=\"a\0\"\r\nt \0 =2\r\nu=  x \0 y \r\n"),
         {}, {"", "z", "t", "t "}},
        {"line_ends", "[A]\ra=1\r[B]\nb=2\n[C]\n\rc=3\n\r[D]\r\n\r\nd=4", {}, {}},
        {"long_line", "[S]\r\nlong=" + std::string(70000, 'x') + "\r\nafter=1\r\nq=\"" + std::string(5000, 'y') + "\"\r\n",
         {}, {}},
        {"double_byte_trail_bytes",
         "[\x81\x5d]\r\n\x95\x5ck=\x95\x5c\r\n[\x81\x5b\x81\x5d]\r\nq=\"\x82\xa0\"\r\n"
         "w=\x82\xa0\x82\xa2\x82\xa4\r\nm=a\x82\xa0" "b\x82\xa2" "c\r\nv=\"\x82\xa0\x82\xa2\x82\xa4\"\r\n",
         {"\x81\x5d", "\x81\x5b\x81\x5d"}, {}},
        {"broken_double_byte", "[S]\r\nend=ab\x81\r\nlf=a\x81\nb=1\r\nsp=a\x81 b\r\nnext=n\x81", {}, {"b", "lf"}},
        {"empty_file", "", {"S"}, {"k"}},
        {"numbers",
         "[N]\r\na=1\r\nb= -12 \r\nc=+3\r\nd=0x1F\r\ne=0X1f\r\nf=0b101\r\ng=0o17\r\nh=012\r\n"
         "i=12abc\r\nj=\r\nk=abc\r\nl=99999999999\r\nm=4294967295\r\nn=-2147483648\r\n"
         "o=\"3\"\r\np='4'\r\nq=\" 5\"\r\nr=1 2\r\ns=\x01\x02" "9\r\nt=- 1\r\nu=0x\r\nv=-\r\n"
         "w=00000000000000000000000000001\r\nx=000000000000000000000000000001\r\n"
         "y=0000000000000000000000000000001\r\nz=\xa0" "8\r\nnoequals\r\n",
         {}, {"noequals", "absent"}},
    };
    return cases;
}

class ControlReaderVsProfile : public ::testing::Test {
protected:
    vt_test::TempDir dir;
};

TEST_F(ControlReaderVsProfile, CodePageOfTheRun)
{
    // The second run of these tests asks for code page 932; a locale that did not
    // take would silently repeat the first run.
    const char* expected = std::getenv("VT_EXPECT_ACP");
    if (expected != nullptr) {
        EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
    }
}

TEST_F(ControlReaderVsProfile, PersonalityOfTheRun)
{
    // The runs under a Windows personality ask for one as "platform.major.minor";
    // a personality that did not take would silently repeat the first run.
    const char* expected = std::getenv("VT_EXPECT_VERSION");
    if (expected != nullptr) {
        OSVERSIONINFOA info = {};
        info.dwOSVersionInfoSize = sizeof info;
        ASSERT_TRUE(GetVersionExA(&info));
        char reported[32];
        std::snprintf(reported, sizeof reported, "%lu.%lu.%lu", info.dwPlatformId,
                      info.dwMajorVersion, info.dwMinorVersion);
        EXPECT_STREQ(reported, expected);
    }
}

TEST_F(ControlReaderVsProfile, Rules)
{
    for (const RuleCase& rule : RuleCases()) {
        ProfileCorpusFile file = NamesOf(rule.what, rule.text);
        file.sections.insert(rule.sections.begin(), rule.sections.end());
        file.keys.insert(rule.keys.begin(), rule.keys.end());
        ExpectSameAsProfile(dir, file);
    }
}

TEST_F(ControlReaderVsProfile, Defaults)
{
    const std::string file = dir.Write("defaults.ini", "[S]\r\nk=v\r\n");
    CDifferences differences(file);
    for (const char* defaultValue : kDefaults) {
        const std::string text = defaultValue != nullptr ? defaultValue : "";
        for (size_t size : Sizes(text.size())) {
            differences.Compare("S", "Absent", defaultValue, size);
            differences.Compare("Absent", "k", defaultValue, size);
        }
    }
    for (const std::string& difference : differences.Found())
        ADD_FAILURE() << difference;
}

TEST_F(ControlReaderVsProfile, GeneratedCorpus)
{
    const char* const lineEnds[] = {"\r\n", "\n", "\r", "\n\r"};
    // The runs under each personality take the first four files, which still
    // have every line end and a file without a final one, to stay short.
    const char* seedsAsked = std::getenv("VT_CORPUS_SEEDS");
    const uint32_t seeds = seedsAsked != nullptr ? static_cast<uint32_t>(std::atoi(seedsAsked)) : 12;
    for (uint32_t seed = 1; seed <= seeds; ++seed)
        ExpectSameAsProfile(dir, vt_test::CorpusFile(seed, lineEnds[seed % 4], seed % 3 != 0));
}

TEST_F(ControlReaderVsProfile, HostileControlFile)
{
    ProfileCorpusFile file = NamesOf("hostile", vt_test::HostileControlFile(24));
    ExpectSameAsProfile(dir, file);
}

// The control files of the end-to-end scenarios and the sample update, copied
// into the build tree by CMake.
TEST_F(ControlReaderVsProfile, ProjectControlFiles)
{
    const std::string corpus = VT_CONTROL_CORPUS_DIR;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((corpus + "\\*.ini").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE) << corpus;
    int files = 0;
    do {
        const std::string path = corpus + "\\" + found.cFileName;
        const ProfileCorpusFile file = NamesOf(found.cFileName, vt_test::ReadFile(path));
        for (const std::string& difference : Differences(path, file.sections, file.keys))
            ADD_FAILURE() << found.cFileName << ": " << difference;
        ++files;
    } while (FindNextFileA(find, &found));
    FindClose(find);
    EXPECT_GT(files, 0);
}

// Files the index does not stand in for: the reader falls back on the profile
// functions, and still gives what they give.
TEST_F(ControlReaderVsProfile, ByteOrderMarksAndUnreadableFiles)
{
    const std::string body = "[S]\r\nk=v\xc3\xa4\r\n";
    std::string utf16;
    for (char c : std::string("[S]\r\nk=v\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    const std::vector<ProfileCorpusFile> files = {
        NamesOf("utf8_bom", "\xEF\xBB\xBF" + body),
        NamesOf("utf16_le_bom", "\xFF\xFE" + utf16),
        NamesOf("utf16_be_bom", "\xFE\xFF" + utf16.substr(1) + std::string(1, '\0')),
        NamesOf("utf16_without_bom", utf16),
    };
    for (const ProfileCorpusFile& file : files)
        ExpectSameAsProfile(dir, file);
    const std::set<std::string> names = {"S", "k"};
    for (const std::string& path : {dir.File("missing.ini"), dir.Path(), std::string("")}) {
        for (const std::string& difference : Differences(path, names, names))
            ADD_FAILURE() << "\"" << path << "\": " << difference;
    }
}

} // namespace
