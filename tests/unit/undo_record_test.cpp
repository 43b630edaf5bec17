// The record of an undo set: its text reads back as the record it was made
// of, a damaged or cut one is refused naming its fault, and a write replaces
// the record whole or leaves it as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/undo_record.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "tests/unit/fixtures.h"

namespace {

// Builds one sample record and takes it through text, parser and file in turn. The damage tests
// split the sample's text into lines, change one, join them again and match the problem
// ParseUndoRecord tells. The file tests write into a temporary folder while an UndoStepsWatch has
// two hooks installed: one notes the file steps of the write, the other can make a chosen step
// fail. Hooks and tests share globals, so a watch must stand before the write it observes, and its
// notes must be checked before the next watch clears them.
vt::Sha256Digest UndoDigest(unsigned char seed)
{
    vt::Sha256Digest digest{};
    // The cast keeps the low byte of the sum, so seed 0xA0 gives a0, a7, ae, b5, bc, c3, ca, d1
    // and so on. Those first eight bytes are the name a0a7aeb5bcc3cad1 used in the paths below.
    // Two seeds that differ give digests that differ in every byte, so an old and a new digest
    // that changed places would show.
    for (size_t i = 0; i < digest.size(); ++i)
        digest[i] = static_cast<unsigned char>(seed + i * 7);
    return digest;
}

// A set of three files (a second name, a copy, one the update added) and two
// folders the run made; a copy's target names a double-byte folder ("\x95\x5c",
// a character of code page 932 whose trail byte is '\') and a kept file of
// 4294967295 bytes, the most a size holds.
vt::CUndoRecord UndoSample()
{
    vt::CUndoRecord record;
    record.state = vt::UndoSetState::Kept;
    record.key = UndoDigest(0xA0);
    record.control = "C:\\Updates\\upd 1.ini";
    // The brackets, the colon and the equals sign have no meaning in the record's text. Fields are
    // parted by TAB alone, so the title is written as it stands.
    record.title = "Sample update: [1] = one";
    record.letter = 'b';
    record.time = "2024-05-06 07:08:09";
    record.buildVersion = "4.10.2222A";
    vt::CKeptFile second;
    second.target = "C:\\WINDOWS\\SYSTEM\\a.dll";
    second.how = vt::KeptHow::SecondName;
    // The folder is the set's name, the first 16 hexadecimal digits of the key above. It is
    // spelled out here so that the expected text does not rest on UndoSetName.
    second.kept = "C:\\WINDOWS\\VtUndo\\a0a7aeb5bcc3cad1\\0";
    second.oldSize = 1234;
    second.oldSha = UndoDigest(1);
    second.newSha = UndoDigest(2);
    vt::CKeptFile copy;
    // The file's name starts with another such pair, 0x83 0x5c, so a 0x5c byte here is not always
    // a folder separator. The bytes must come through the text unchanged.
    copy.target = "D:\\Prog\\\x95\x5c\\\x83\x5c\x83\x74\x83\x67.dll";
    copy.how = vt::KeptHow::Copy;
    copy.kept = "D:\\VtUndo\\a0a7aeb5bcc3cad1\\1";
    copy.oldSize = 4294967295u;
    copy.oldSha = UndoDigest(3);
    copy.newSha = UndoDigest(4);
    // Read-only is 1 and system is 4, so the file line ends in a seventh field of 5. The other two
    // files set no attributes, and their lines stop after six fields.
    copy.oldAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM;
    // An added file replaced nothing, so it gets no kept path, old size or old digest. The text
    // leaves those three fields empty, and the parser refuses an added file that fills one of
    // them.
    vt::CKeptFile added;
    added.target = "C:\\Prog\\New\\Deeper\\new.dll";
    added.how = vt::KeptHow::Added;
    added.newSha = UndoDigest(5);
    record.files = {second, copy, added};
    record.madeFolders = {"C:\\Prog\\New", "C:\\Prog\\New\\Deeper"};
    return record;
}

// Compares field by field rather than as a whole, so that a failure names the field that differs.
void ExpectSameRecord(const vt::CUndoRecord& want, const vt::CUndoRecord& got)
{
    EXPECT_EQ(want.state, got.state);
    EXPECT_EQ(want.key, got.key);
    EXPECT_EQ(want.control, got.control);
    EXPECT_EQ(want.title, got.title);
    EXPECT_EQ(want.letter, got.letter);
    EXPECT_EQ(want.time, got.time);
    EXPECT_EQ(want.buildVersion, got.buildVersion);
    // The loop indexes both lists by the same i, so differing sizes must stop here. ASSERT_EQ
    // leaves only this function: the caller goes on, and the folders below are then not compared.
    ASSERT_EQ(want.files.size(), got.files.size());
    for (size_t i = 0; i < want.files.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(want.files[i].target, got.files[i].target);
        EXPECT_EQ(want.files[i].how, got.files[i].how);
        EXPECT_EQ(want.files[i].kept, got.files[i].kept);
        EXPECT_EQ(want.files[i].oldSize, got.files[i].oldSize);
        EXPECT_EQ(want.files[i].oldSha, got.files[i].oldSha);
        EXPECT_EQ(want.files[i].newSha, got.files[i].newSha);
        EXPECT_EQ(want.files[i].oldAttributes, got.files[i].oldAttributes);
    }
    EXPECT_EQ(want.madeFolders, got.madeFolders);
}

// The sample's text with its lines' ends as LF only.
std::string UndoWithLf(const std::string& text)
{
    std::string lf;
    for (const char c : text) {
        // Drops each CR, not just one before a LF. A CR inside a line is therefore lost too, which
        // the damage test has to allow for.
        if (c != '\r')
            lf += c;
    }
    return lf;
}

// The sample's lines, without their ends.
std::vector<std::string> UndoSampleLines()
{
    std::vector<std::string> lines;
    const std::string text = vt::UndoRecordText(UndoSample());
    size_t start = 0;
    // Each search starts two characters past the last CR LF, so an empty line comes out as an
    // empty string. Text after the last CR LF is not returned.
    for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Ends the last line in CR LF as well, which the parser needs: an end line without its line end
// counts as a cut record.
std::string UndoJoinCrLf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

TEST(UndoRecordTest, TextIsTheHeadersLinesInOrder)
{
    const std::vector<std::string> lines = UndoSampleLines();
    // The place in this list is the 0-based line number the damage cases use: 0 the first line, 1
    // to 7 the header, 8 to 10 the files, 11 and 12 the folders, 13 the end. The end line counts
    // file and folder lines together, here 3 + 2 = 5.
    const std::vector<std::string> want = {
        "Vtrefresh undo set 1",
        "state\tkept",
        "key\t" + vt::Sha256Hex(UndoDigest(0xA0)),
        "control\tC:\\Updates\\upd 1.ini",
        "title\tSample update: [1] = one",
        "letter\tb",
        "time\t2024-05-06 07:08:09",
        "build\t4.10.2222A",
        "file\tC:\\WINDOWS\\SYSTEM\\a.dll\tsecond\tC:\\WINDOWS\\VtUndo\\a0a7aeb5bcc3cad1\\0\t1234\t" +
            vt::Sha256Hex(UndoDigest(1)) + "\t" + vt::Sha256Hex(UndoDigest(2)),
        "file\tD:\\Prog\\\x95\x5c\\\x83\x5c\x83\x74\x83\x67.dll\tcopy\tD:\\VtUndo\\a0a7aeb5bcc3cad1\\1\t"
        "4294967295\t" +
            vt::Sha256Hex(UndoDigest(3)) + "\t" + vt::Sha256Hex(UndoDigest(4)) + "\t5",
        "file\tC:\\Prog\\New\\Deeper\\new.dll\tadded\t\t\t\t" + vt::Sha256Hex(UndoDigest(5)),
        "folder\tC:\\Prog\\New",
        "folder\tC:\\Prog\\New\\Deeper",
        "end\t5",
    };
    // UndoSampleLines leaves out a tail that has no CR LF, so this comparison could not see one.
    // Comparing the whole text below does.
    EXPECT_EQ(want, lines);
    // Every line ends in CR LF, the last one too, as the staging list's do.
    const std::string text = vt::UndoRecordText(UndoSample());
    EXPECT_EQ(UndoJoinCrLf(want), text);
}

TEST(UndoRecordTest, RoundTripGivesTheSameRecord)
{
    const vt::CUndoRecord sample = UndoSample();
    const vt::CUndoRecordRead read = vt::ParseUndoRecord(vt::UndoRecordText(sample));
    // The problem is streamed into the assertion so that a refusal tells its reason. The record is
    // compared only once the read is known to have succeeded.
    ASSERT_TRUE(read.ok) << read.problem;
    EXPECT_EQ("", read.problem);
    ExpectSameRecord(sample, read.record);

    // LF line ends read alike.
    const vt::CUndoRecordRead lf = vt::ParseUndoRecord(UndoWithLf(vt::UndoRecordText(sample)));
    ASSERT_TRUE(lf.ok) << lf.problem;
    ExpectSameRecord(sample, lf.record);
}

// A field with nothing in it still gets its line, a key and a TAB, since the parser refuses a
// record that lacks any header line. With no files and no folders the end line follows the build
// line directly and counts 0.
TEST(UndoRecordTest, RoundTripOfASetMakingWithNoLetterBuildOrFiles)
{
    vt::CUndoRecord record;
    record.state = vt::UndoSetState::Making;
    record.key = UndoDigest(9);
    record.control = "A:\\u.ini";
    const std::string text = vt::UndoRecordText(record);
    EXPECT_NE(std::string::npos, text.find("\r\nletter\t\r\n"));
    EXPECT_NE(std::string::npos, text.find("\r\nbuild\t\r\nend\t0\r\n"));
    const vt::CUndoRecordRead read = vt::ParseUndoRecord(text);
    ASSERT_TRUE(read.ok) << read.problem;
    ExpectSameRecord(record, read.record);

    // Every byte but TAB, CR and LF is a path's.
    std::string odd;
    // Collects 252 bytes: 1 to 255 less the three that part fields and lines. NUL is not tried.
    // The control bytes, the quotes and the upper half must all pass unescaped.
    for (int c = 1; c < 256; ++c) {
        if (c != '\t' && c != '\r' && c != '\n')
            odd += static_cast<char>(c);
    }
    vt::CKeptFile file;
    file.target = odd;
    // The kept path differs from the target, so that the two fields changing places would not go
    // unseen.
    file.kept = odd + "\\k";
    file.how = vt::KeptHow::Copy;
    record.files.push_back(file);
    record.madeFolders.push_back(odd);
    record.title = odd;
    const vt::CUndoRecordRead oddRead = vt::ParseUndoRecord(vt::UndoRecordText(record));
    ASSERT_TRUE(oddRead.ok) << oddRead.problem;
    ExpectSameRecord(record, oddRead.record);
}

// A Title or build version may hold a TAB or a line end: as one-line fields
// they read back, so that an update with such a Title still keeps its set.
TEST(UndoRecordTest, AFieldWithATabOrALineEndReadsBackAsOneLine)
{
    // Each TAB, CR and LF becomes one blank of its own, with no merging or trimming. The TAB and
    // the blank after it give two blanks, CR LF gives two, and the final LF leaves one at the end,
    // so the length stays the same.
    EXPECT_EQ("Fix  1 of  2 ", vt::OneLineField("Fix\t 1 of\r\n2\n"));
    vt::CUndoRecord record = UndoSample();
    record.title = vt::OneLineField("Sample\tupdate");
    record.buildVersion = vt::OneLineField("4.10\r\n");
    const vt::CUndoRecordRead read = vt::ParseUndoRecord(vt::UndoRecordText(record));
    ASSERT_TRUE(read.ok) << read.problem;
    EXPECT_EQ("Sample update", read.record.title);
    // The two blanks made from CR LF are still there, which shows that the parser does not trim a
    // field's end.
    EXPECT_EQ("4.10  ", read.record.buildVersion);
}

TEST(UndoRecordTest, HexOfEitherCaseReads)
{
    std::vector<std::string> lines = UndoSampleLines();
    std::string key = vt::Sha256Hex(UndoDigest(0xA0));
    // Raises only a to f and leaves the digits, so the key line spells the same digest in
    // capitals. The text is made with small letters, but the parser takes both.
    for (char& c : key)
        c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
    lines[2] = "key\t" + key;
    const vt::CUndoRecordRead read = vt::ParseUndoRecord(UndoJoinCrLf(lines));
    ASSERT_TRUE(read.ok) << read.problem;
    EXPECT_EQ(UndoDigest(0xA0), read.record.key);
}

// One way to spoil the sample, always starting from an undamaged copy, with the problem it must
// lead to.
struct UndoDamageCase {
    const char* name;
    size_t line;          // the sample's line (0-based) replaced, or, past its end, added at the end
    std::string text;     // what replaces it; a "\x01" alone removes the line
    const char* problem;  // a fragment of the problem told
};

// The expected problem is matched as a fragment, so a case may give just its telling part. Most
// fragments begin with the 1-based line number, which is the case's 0-based line plus one.
TEST(UndoRecordTest, DamagedRecordsNameTheirFault)
{
    // A good digest of 64 digits, from which the bad ones are cut: substr(1) leaves 63, adding a g
    // brings it back to 64 characters with one not hexadecimal, substr(2) leaves 62, and an added
    // 0 makes 65.
    const std::string h = vt::Sha256Hex(UndoDigest(1));
    // Holds the target and the way of keeping. Three TABs and a digest after it make a good line
    // of six fields whose kept path, old size and old digest are empty; filling any one of those
    // must be refused, even an old size of 0.
    const std::string added = "file\tC:\\a.dll\tadded\t";
    // Holds everything up to the old size, so a case goes on with the size, the old digest and the
    // new digest, and may add attributes as a seventh field.
    const std::string copy = "file\tC:\\a.dll\tcopy\tC:\\VtUndo\\k\\0\t";
    // A marker for removal, needed because an empty string already stands for a line replaced by
    // an empty one.
    const std::string gone = "\x01";
    const UndoDamageCase cases[] = {
        {"another first line", 0, "Vtrefresh undo set 2", "line 1: the first line is not"},
        {"a first line with a blank", 0, "Vtrefresh undo set 1 ", "line 1: the first line"},
        {"a first line in another case", 0, "vtrefresh undo set 1", "line 1: the first line"},
        {"no first line", 0, gone, "line 1: the first line"},
        {"an unknown key", 3, "controls\tC:\\u.ini", "line 4: the key \"controls\" is not one"},
        {"an unknown key of two fields", 3, "color\tred\tblue", "line 4: the key \"color\" is not one"},
        {"an end of two fields", 13, "end\t5\t5", "line 14: the end line holds 2 fields after its key, not 1"},
        {"a key of another case", 3, "Control\tC:\\u.ini", "line 4: the key \"Control\""},
        {"an empty line", 4, "", "line 5: a line of no key"},
        {"a line of fields but no key", 4, "\tSample", "line 5: a line of no key"},
        {"a second state", 2, "state\tmaking", "line 3: a second state line"},
        {"a second title", 6, "title\tT", "line 7: a second title line"},
        {"a second build", 8, "build\t", "line 9: a second build line"},
        {"no state", 1, gone, "line 13: the record has no state line"},
        {"no key", 2, gone, "the record has no key line"},
        {"no control", 3, gone, "the record has no control line"},
        {"no title", 4, gone, "the record has no title line"},
        {"no letter", 5, gone, "the record has no letter line"},
        {"no time", 6, gone, "the record has no time line"},
        {"no build", 7, gone, "the record has no build line"},
        {"a bad state word", 1, "state\tKept", "line 2: the state \"Kept\" is neither making nor kept"},
        {"an empty state", 1, "state\t", "line 2: the state \"\" is neither"},
        {"a state of two fields", 1, "state\tkept\tkept", "line 2: the state line holds 2 fields after its key, not 1"},
        {"a key line of no field", 2, "key", "line 3: the key line holds 0 fields after its key, not 1"},
        {"a short key", 2, "key\t" + h.substr(1), "line 3: the key is not 64 hexadecimal digits"},
        {"a key not hex", 2, "key\t" + h.substr(1) + "g", "line 3: the key is not 64"},
        {"an empty control", 3, "control\t", "line 4: the control file's path is empty"},
        {"two letters", 5, "letter\tab", "line 6: the letter is not one ASCII letter"},
        {"a digit for a letter", 5, "letter\t1", "line 6: the letter is not one ASCII letter"},
        {"a double-byte letter", 5, "letter\t\x82", "line 6: the letter is not one ASCII letter"},
        {"a bad how", 8, "file\tC:\\a.dll\tmoved\tC:\\k\t1\t" + h + "\t" + h,
         "line 9: the way the file was kept, \"moved\", is none of second, copy, added"},
        {"a how in another case", 8, "file\tC:\\a.dll\tCopy\tC:\\k\t1\t" + h + "\t" + h,
         "line 9: the way the file was kept"},
        {"a file of five fields", 8, "file\tC:\\a.dll\tcopy\tC:\\k\t1\t" + h,
         "line 9: the file line holds 5 fields after its key, not 6 or 7"},
        {"a file of eight fields", 8, copy + "1\t" + h + "\t" + h + "\t1\t",
         "line 9: the file line holds 8 fields after its key, not 6 or 7"},
        {"old attributes empty", 8, copy + "1\t" + h + "\t" + h + "\t",
         "line 9: the old attributes are not read-only, hidden or system"},
        {"old attributes of none", 8, copy + "1\t" + h + "\t" + h + "\t0",
         "line 9: the old attributes are not"},
        {"old attributes beyond the three", 8, copy + "1\t" + h + "\t" + h + "\t21",
         "line 9: the old attributes are not"},
        {"old attributes not hex", 8, copy + "1\t" + h + "\t" + h + "\tr",
         "line 9: the old attributes are not"},
        {"an added file with old attributes", 10, added + "\t\t\t" + h + "\t1",
         "line 11: an added file has old attributes"},
        {"an empty target", 8, "file\t\tcopy\tC:\\k\t1\t" + h + "\t" + h,
         "line 9: the target is empty"},
        {"a copy with no kept file", 8, "file\tC:\\a.dll\tcopy\t\t1\t" + h + "\t" + h,
         "line 9: the kept file's path is empty"},
        {"a second name with no kept file", 8, "file\tC:\\a.dll\tsecond\t\t1\t" + h + "\t" + h,
         "line 9: the kept file's path is empty"},
        {"an old size not decimal", 8, copy + "12a\t" + h + "\t" + h,
         "line 9: the old size is not a decimal number of at most 4294967295"},
        {"an old size of a sign", 8, copy + "+12\t" + h + "\t" + h, "line 9: the old size is not"},
        {"an old size in hex", 8, copy + "0x12\t" + h + "\t" + h, "line 9: the old size is not"},
        {"an empty old size", 8, copy + "\t" + h + "\t" + h, "line 9: the old size is not"},
        {"an old size of 2^32", 8, copy + "4294967296\t" + h + "\t" + h,
         "line 9: the old size is not a decimal number of at most 4294967295"},
        {"an old size beyond 64 bits", 8, copy + "99999999999999999999999\t" + h + "\t" + h,
         "line 9: the old size is not"},
        {"an old SHA-256 short", 8, copy + "1\t" + h.substr(2) + "\t" + h,
         "line 9: the old SHA-256 is not 64 hexadecimal digits"},
        {"an old SHA-256 empty", 8, copy + "1\t\t" + h,
         "line 9: the old SHA-256 is not 64 hexadecimal digits"},
        {"a new SHA-256 long", 8, copy + "1\t" + h + "\t" + h + "0",
         "line 9: the new SHA-256 is not 64 hexadecimal digits"},
        {"an added file's new SHA-256 empty", 10, added + "\t\t\t",
         "line 11: the new SHA-256 is not 64 hexadecimal digits"},
        {"an added file with a kept file", 10, added + "C:\\k\t\t\t" + h,
         "line 11: an added file has a kept file"},
        {"an added file with an old size", 10, added + "\t0\t\t" + h,
         "line 11: an added file has an old size"},
        {"an added file with an old SHA-256", 10, added + "\t\t" + h + "\t" + h,
         "line 11: an added file has an old SHA-256"},
        {"an empty folder", 11, "folder\t", "line 12: the folder is empty"},
        {"a folder of two fields", 11, "folder\tC:\\a\tC:\\b", "line 12: the folder line holds 2 fields after its key, not 1"},
        {"an end not decimal", 13, "end\tfive", "line 14: the end line's count is not a decimal number"},
        {"an end of no count", 13, "end\t", "line 14: the end line's count is not"},
        {"an end that counts more", 13, "end\t6",
         "line 14: the end line counts 6 file and folder lines, the record holds 5"},
        {"an end that counts fewer", 13, "end\t4",
         "line 14: the end line counts 4 file and folder lines, the record holds 5"},
        {"a file line dropped", 9, gone, "the end line counts 5 file and folder lines, the record holds 4"},
        {"a line after the end", 14, "folder\tC:\\x", "line 15: text after the end line"},
        {"a second end", 14, "end\t5", "line 15: text after the end line"},
        {"an empty line after the end", 14, "", "line 15: text after the end line"},
        {"a CR inside a line", 4, "title\tA\rB", "line 5: a CR that does not end the line"},
    };
    for (const UndoDamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = UndoSampleLines();
        if (c.line >= lines.size())
            lines.push_back(c.text);
        else if (c.text == gone)
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(c.line));
        else
            lines[c.line] = c.text;
        // The problem and its line number must not depend on the kind of line end. CR LF comes
        // first because the case with a CR inside a line leaves the loop after it: with its CR
        // dropped, that title would read as AB and be accepted.
        for (const bool lf : {false, true}) {
            const std::string text = lf ? UndoWithLf(UndoJoinCrLf(lines)) : UndoJoinCrLf(lines);
            const vt::CUndoRecordRead read = vt::ParseUndoRecord(text);
            EXPECT_FALSE(read.ok);
            EXPECT_NE(std::string::npos, read.problem.find(c.problem)) << read.problem;
            // A CR inside a line is no LF record's: it is dropped with the others.
            if (c.text.find('\r') != std::string::npos)
                break;
        }
    }
}

TEST(UndoRecordTest, TextAfterTheEndIsDamage)
{
    const std::string text = vt::UndoRecordText(UndoSample());
    for (const std::string& more : {std::string("x"), std::string("\r"), std::string(" "),
                                    std::string("\r\n"), std::string("\n")}) {
        SCOPED_TRACE(more);
        const vt::CUndoRecordRead read = vt::ParseUndoRecord(text + more);
        EXPECT_FALSE(read.ok);
        EXPECT_NE(std::string::npos, read.problem.find("line 15: text after the end line"))
            << read.problem;
    }
}

// Any record a stop cut short is refused: each prefix of the sample, whole
// lines or a line cut anywhere (its CR LF included), but the whole.
TEST(UndoRecordTest, EveryCutRecordIsRefused)
{
    for (const std::string& text :
         {vt::UndoRecordText(UndoSample()), UndoWithLf(vt::UndoRecordText(UndoSample()))}) {
        size_t refused = 0;
        // Stops one short of the full length, so the whole text is not among the cuts. The cut at
        // 0 is the empty text.
        for (size_t cut = 0; cut < text.size(); ++cut) {
            const vt::CUndoRecordRead read = vt::ParseUndoRecord(text.substr(0, cut));
            EXPECT_FALSE(read.ok) << "cut at " << cut;
            EXPECT_FALSE(read.problem.empty()) << "cut at " << cut;
            refused += read.ok ? 0 : 1;
            // A cut after a line's end leaves no end line.
            if (cut > 0 && text[cut - 1] == '\n') {
                EXPECT_EQ("the record ends before its end line", read.problem) << "cut at " << cut;
            }
        }
        EXPECT_EQ(text.size(), refused);
        // The same text uncut must be accepted, or a parser that refused everything would pass the
        // loop above.
        EXPECT_TRUE(vt::ParseUndoRecord(text).ok);
    }
    EXPECT_EQ("the record ends before its end line", vt::ParseUndoRecord("").problem);
    // The end line's own count cut: "end TAB 1" of "end TAB 12" counts 1 all the same.
    vt::CUndoRecord twelve;
    // A record's control path may not be empty, so it has to be set for the text to be refused for
    // its cut alone.
    twelve.control = "C:\\u.ini";
    // Twelve folders and no files give a count of two digits, so that a cut can leave a shorter
    // number that is still decimal.
    twelve.madeFolders.assign(12, "C:\\f");
    const std::string text = vt::UndoRecordText(twelve);
    // The end line is 8 characters: three letters, a TAB, two digits, CR and LF. The cut below
    // takes off the last three, the 2 and the line end, and leaves a 1.
    ASSERT_EQ("end\t12\r\n", text.substr(text.size() - 8));
    // Without its line end the line is no end line at all. The parser therefore reports a record
    // that stops early, not a count of 1 against 12 folders.
    EXPECT_EQ("the record ends before its end line",
              vt::ParseUndoRecord(text.substr(0, text.size() - 3)).problem);
}

TEST(UndoRecordTest, NamesAndPaths)
{
    const vt::Sha256Digest key = UndoDigest(0xA0);
    // Eight bytes of the digest make 16 digits. The record's file and the set's folder share this
    // name and differ only in the .txt.
    const std::string name = vt::Sha256Hex(key).substr(0, 16);
    EXPECT_EQ("a0a7aeb5bcc3cad1", vt::UndoSetName(key));
    EXPECT_EQ(name, vt::UndoSetName(key));
    EXPECT_EQ("0000000000000000", vt::UndoSetName(vt::Sha256Digest{}));

    EXPECT_EQ("C:\\WINDOWS\\VtUndo", vt::UndoFolderIn("C:\\WINDOWS"));
    // A folder given with its closing backslash gets no second one. The root of a drive is the
    // form that always has it, as the next line tries.
    EXPECT_EQ("C:\\WINDOWS\\VtUndo", vt::UndoFolderIn("C:\\WINDOWS\\"));
    EXPECT_EQ("C:\\VtUndo", vt::UndoFolderIn("C:\\"));
    EXPECT_EQ("C:\\WINDOWS\\VtUndo\\" + name + ".txt", vt::UndoRecordPath("C:\\WINDOWS", key));
    EXPECT_EQ("C:\\WINDOWS\\VtUndo\\" + name + ".txt", vt::UndoRecordPath("C:\\WINDOWS\\", key));
    EXPECT_EQ("C:\\WINDOWS\\VtUndo\\" + name, vt::UndoSetFolder("C:\\WINDOWS", key));
    EXPECT_EQ("C:\\WINDOWS\\VtUndo\\" + name, vt::UndoSetFolder("C:\\WINDOWS\\", key));
    // With no folder to start from, all three give an empty path instead of one that would begin
    // at the root of the current drive.
    EXPECT_EQ("", vt::UndoFolderIn(""));
    EXPECT_EQ("", vt::UndoRecordPath("", key));
    EXPECT_EQ("", vt::UndoSetFolder("", key));
}

// The file steps a write makes, as the observer saw them.
std::vector<std::string> g_undoSteps;
// Notes a step even when FailUndoStep makes it fail, as the MoveFileExA entries in the tests below
// show. For a move, the path is the one moved to.
void NoteUndoStep(const char* operation, const char* path)
{
    g_undoSteps.push_back(std::string(operation) + " " + path);
}

// The one step a test makes fail, and with what.
std::string g_undoFailOperation;
DWORD g_undoFailError = 0;
// Returns the error the step is to fail with; 0 lets it go ahead. The path is ignored, so every
// step of the chosen operation fails, whichever file it is for.
DWORD FailUndoStep(const char* operation, const char*)
{
    return g_undoFailOperation == operation ? g_undoFailError : 0;
}

// Installs both hooks for the length of a scope and removes them even when an ASSERT leaves the
// test early. Constructed with no arguments it only watches, as no step has an empty name. Watches
// must not be nested: the end of the inner one would take the hooks from the outer one too.
struct UndoStepsWatch {
    explicit UndoStepsWatch(const std::string& failOperation = std::string(), DWORD error = 0)
    {
        g_undoSteps.clear();
        g_undoFailOperation = failOperation;
        g_undoFailError = error;
        vt::SetFileOperationObserver(NoteUndoStep);
        vt::SetFileOperationFailure(FailUndoStep);
    }
    // The noted steps are left in place, and the next watch clears them. Copying is ruled out
    // below because the end of a copy would remove the hooks while the first watch still stood.
    ~UndoStepsWatch()
    {
        vt::SetFileOperationObserver(nullptr);
        vt::SetFileOperationFailure(nullptr);
        g_undoFailOperation.clear();
    }
    UndoStepsWatch(const UndoStepsWatch&) = delete;
    UndoStepsWatch& operator=(const UndoStepsWatch&) = delete;
};

TEST(UndoRecordTest, WriteThenReadThroughAFile)
{
    vt_test::TempDir dir;
    const std::string path = dir.File("a0a7aeb5bcc3cad1.txt");
    const std::string fresh = path + ".new";
    vt::CUndoRecord record = UndoSample();
    record.state = vt::UndoSetState::Making;
    {
        const UndoStepsWatch watch;
        ASSERT_TRUE(vt::WriteUndoRecord(path, record));
        // Written beside it, then moved into its name: there was none to replace.
        EXPECT_EQ((std::vector<std::string>{"AppendToFile " + fresh, "MoveFileA " + path}),
                  g_undoSteps);
    }
    // Neither outcome may leave the .new behind, since the move takes it away.
    EXPECT_FALSE(vt::PathExists(fresh.c_str()));
    EXPECT_EQ(vt::UndoRecordText(record), vt_test::ReadFile(path));
    vt::CUndoRecordRead read = vt::ReadUndoRecord(path);
    ASSERT_TRUE(read.ok) << read.problem;
    ExpectSameRecord(record, read.record);

    // The second write replaces the first.
    record.state = vt::UndoSetState::Kept;
    // Makes the second record shorter than the first, so that remains of the old text would show
    // in the comparison with the file.
    record.files.pop_back();
    {
        const UndoStepsWatch watch;
        ASSERT_TRUE(vt::WriteUndoRecord(path, record));
        // The name is taken this time, so the write uses MoveFileExA, which can replace a file in
        // one step, where the first write used MoveFileA.
        EXPECT_EQ((std::vector<std::string>{"AppendToFile " + fresh, "MoveFileExA " + path}),
                  g_undoSteps);
    }
    EXPECT_FALSE(vt::PathExists(fresh.c_str()));
    read = vt::ReadUndoRecord(path);
    ASSERT_TRUE(read.ok) << read.problem;
    ExpectSameRecord(record, read.record);
    EXPECT_EQ(vt::UndoRecordText(record), vt_test::ReadFile(path));
}

// What the record's path holds after each step of a write: a stop there leaves it.
std::string g_undoWatchedPath;
std::vector<std::string> g_undoHeld;
// Stands in for NoteUndoStep and also reads the watched path at each step. A path that cannot be
// read is kept as (none), so that it is not mistaken for an empty file.
void NoteUndoHeld(const char* operation, const char* path)
{
    NoteUndoStep(operation, path);
    std::string text;
    g_undoHeld.push_back(vt::ReadWholeFile(g_undoWatchedPath.c_str(), vt::kUndoRecordMaxSize, text)
                             ? text
                             : std::string("(none)"));
}

TEST(UndoRecordTest, AStopAfterAnyStepLeavesAWholeRecord)
{
    vt_test::TempDir dir;
    const std::string path = dir.File("r.txt");
    vt::CUndoRecord record = UndoSample();
    record.state = vt::UndoSetState::Making;
    ASSERT_TRUE(vt::WriteUndoRecord(path, record));
    const std::string before = vt::UndoRecordText(record);
    record.state = vt::UndoSetState::Kept;
    const std::string after = vt::UndoRecordText(record);
    // A .new a stopped write left, cut short: it goes first.
    const std::string fresh = path + ".new";
    ASSERT_TRUE(vt::AppendToFile(fresh.c_str(), after.substr(0, 40).c_str()));
    {
        const UndoStepsWatch watch;
        g_undoWatchedPath = path;
        g_undoHeld.clear();
        // Replaces the observer the watch has just installed. The path and the cleared list must
        // be ready before the write, and the watch removes this observer as it would its own.
        vt::SetFileOperationObserver(NoteUndoHeld);
        ASSERT_TRUE(vt::WriteUndoRecord(path, record));
        EXPECT_EQ((std::vector<std::string>{"DeleteFileA " + fresh, "AppendToFile " + fresh,
                                            "MoveFileExA " + path}),
                  g_undoSteps);
    }
    // The three entries match the three steps: after the delete and after the append the path
    // still holds the old record, and after the move it holds the new one. At no step is it
    // missing or partly written.
    EXPECT_EQ((std::vector<std::string>{before, before, after}), g_undoHeld);
    EXPECT_FALSE(vt::PathExists(fresh.c_str()));
}

// Windows 95, 98 and Me: MoveFileEx is not there. The old record goes only once
// the new one is whole beside it.
TEST(UndoRecordTest, ReplacesWhereMoveFileExIsNotThere)
{
    vt_test::TempDir dir;
    const std::string path = dir.File("r.txt");
    const std::string fresh = path + ".new";
    vt::CUndoRecord record = UndoSample();
    record.state = vt::UndoSetState::Making;
    ASSERT_TRUE(vt::WriteUndoRecord(path, record));
    record.state = vt::UndoSetState::Kept;
    {
        // ERROR_CALL_NOT_IMPLEMENTED is the one failure of MoveFileExA that leads to delete and
        // move. Another error, such as the full disk tried below, ends the write with the old
        // record in place.
        const UndoStepsWatch watch("MoveFileExA", ERROR_CALL_NOT_IMPLEMENTED);
        ASSERT_TRUE(vt::WriteUndoRecord(path, record));
        // The append comes before the delete, so there is a whole record on disk at each point,
        // under one name or the other.
        EXPECT_EQ((std::vector<std::string>{"AppendToFile " + fresh, "MoveFileExA " + path,
                                            "DeleteFileA " + path, "MoveFileA " + path}),
                  g_undoSteps);
    }
    EXPECT_FALSE(vt::PathExists(fresh.c_str()));
    const vt::CUndoRecordRead read = vt::ReadUndoRecord(path);
    ASSERT_TRUE(read.ok) << read.problem;
    EXPECT_EQ(vt::UndoSetState::Kept, read.record.state);

    // The move after the delete fails: the new record stays, whole, under its own name.
    record.state = vt::UndoSetState::Making;
    {
        const UndoStepsWatch watch("MoveFileExA", ERROR_CALL_NOT_IMPLEMENTED);
        // FailUndoStep can fail one operation only, and here two must fail, so this hook takes its
        // place. It captures nothing, which lets it be passed as a plain function.
        vt::SetFileOperationFailure([](const char* operation, const char*) -> DWORD {
            const std::string name = operation;
            return name == "MoveFileExA" ? ERROR_CALL_NOT_IMPLEMENTED
                                         : name == "MoveFileA" ? ERROR_ACCESS_DENIED : 0;
        });
        const vt::CSysResult written = vt::WriteUndoRecord(path, record);
        EXPECT_FALSE(written);
        EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), written.Error());
    }
    // The old record is already deleted when the last move fails, so the .new is the only copy
    // left and must not be cleaned up. The caller gets the error of that move, not the one of
    // MoveFileExA.
    EXPECT_FALSE(vt::PathExists(path.c_str()));
    EXPECT_EQ(vt::UndoRecordText(record), vt_test::ReadFile(fresh));
}

TEST(UndoRecordTest, AFailedWriteLeavesTheRecordItHad)
{
    vt_test::TempDir dir;
    const std::string path = dir.File("r.txt");
    const std::string fresh = path + ".new";
    vt::CUndoRecord record = UndoSample();
    ASSERT_TRUE(vt::WriteUndoRecord(path, record));
    const std::string had = vt_test::ReadFile(path);
    record.state = vt::UndoSetState::Kept;
    // One failure comes before the new file is written and one when it should take the record's
    // name. Both must return the step's own error and end alike.
    for (const char* step : {"AppendToFile", "MoveFileExA"}) {
        SCOPED_TRACE(step);
        const UndoStepsWatch watch(step, ERROR_DISK_FULL);
        const vt::CSysResult written = vt::WriteUndoRecord(path, record);
        EXPECT_FALSE(written);
        EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), written.Error());
        // The last step is the clean-up of the .new, tried even when the append itself failed. The
        // steps are checked before the files are looked at.
        EXPECT_EQ("DeleteFileA " + fresh, g_undoSteps.back());
        EXPECT_EQ(had, vt_test::ReadFile(path));
        EXPECT_FALSE(vt::PathExists(fresh.c_str()));
    }
    // A first write that fails leaves no record at all, and no .new.
    const std::string other = dir.File("s.txt");
    {
        // With no earlier record the write uses MoveFileA from the start. Nothing was deleted to
        // make room, so here the .new is removed, unlike after the failed move that follows a
        // delete.
        const UndoStepsWatch watch("MoveFileA", ERROR_ACCESS_DENIED);
        EXPECT_FALSE(vt::WriteUndoRecord(other, record));
    }
    EXPECT_FALSE(vt::PathExists(other.c_str()));
    EXPECT_FALSE(vt::PathExists((other + ".new").c_str()));
}

TEST(UndoRecordTest, ARecordThatWouldNotReadBackIsNotWritten)
{
    vt_test::TempDir dir;
    const std::string path = dir.File("r.txt");
    vt::CUndoRecord good = UndoSample();
    ASSERT_TRUE(vt::WriteUndoRecord(path, good));
    const std::string had = vt_test::ReadFile(path);
    // Six copies of a good record, each spoiled in one place: a TAB would add a field to the title
    // line, a CR LF would split a file line in two, a digit is no letter, and a folder, the
    // control path and a copy's kept path are empty.
    std::vector<vt::CUndoRecord> bad(6, good);
    bad[0].title = "a\ttab";
    bad[1].files[0].target = "C:\\a\r\nb";
    bad[2].letter = '1';
    bad[3].madeFolders.push_back("");
    bad[4].control.clear();
    bad[5].files[1].kept.clear();
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        const UndoStepsWatch watch;
        const vt::CSysResult written = vt::WriteUndoRecord(path, bad[i]);
        EXPECT_FALSE(written);
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_DATA), written.Error());
        // The refusal comes before any file step, so not even a .new is begun and the good record
        // is never at risk.
        EXPECT_TRUE(g_undoSteps.empty());
        EXPECT_EQ(had, vt_test::ReadFile(path));
    }
}

TEST(UndoRecordTest, ARecordThatCannotBeReadNamesTheError)
{
    vt_test::TempDir dir;
    const vt::CUndoRecordRead missing = vt::ReadUndoRecord(dir.File("none.txt"));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ("the record cannot be read (error 2: " + vt::SystemErrorText(ERROR_FILE_NOT_FOUND) + ")",
              missing.problem);

    const vt::CUndoRecordRead folder = vt::ReadUndoRecord(dir.Path());
    EXPECT_FALSE(folder.ok);
    // Only the beginning is compared, because the error number for opening a folder is left open
    // here.
    EXPECT_EQ(0u, folder.problem.find("the record cannot be read (error ")) << folder.problem;

    const std::string large = dir.File("large.txt");
    // One byte more than the largest size a record may have. The content is no record either, but
    // the size is told first, as the file is not parsed.
    ASSERT_TRUE(vt::AppendToEnd(large.c_str(), std::string(vt::kUndoRecordMaxSize + 1, 'x').c_str(),
                                vt::kUndoRecordMaxSize + 1, false));
    const vt::CUndoRecordRead tooLarge = vt::ReadUndoRecord(large);
    EXPECT_FALSE(tooLarge.ok);
    EXPECT_EQ("the record cannot be read (error 223: " + vt::SystemErrorText(ERROR_FILE_TOO_LARGE) +
                  ")",
              tooLarge.problem);

    // A damaged file is told as ParseUndoRecord tells it.
    std::string text = vt::UndoRecordText(UndoSample());
    // The end line takes 7 characters with its CR LF, so cutting 9 removes it and the line end of
    // the last folder line as well.
    text.resize(text.size() - 9);
    const vt::CUndoRecordRead cut = vt::ReadUndoRecord(dir.Write("cut.txt", text));
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ("the record ends before its end line", cut.problem);
}

} // namespace
