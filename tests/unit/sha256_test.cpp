/*
 * Holds the SHA-256 code against known digests and against itself. Most tests feed a message to
 * one hasher, take its digest with Final and compare it as hex text, so the hex formatter is
 * exercised along the way. The same short vectors serve the piecewise, portable-only, reuse,
 * parsing and file tests. The choice between the processor's instructions and the portable code is
 * a setting outside the hasher, so the test that changes it must turn the instructions back on
 * before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/handles.h"
#include "platform/sha256.h"
#include "platform/sha256_ext.h"
#include "tests/unit/fixtures.h"

namespace {

using vt_test::TempDir;

// Uses EXPECT because gtest's ASSERT macros return without a value and cannot stand in a function
// that returns a string.
std::string Hex(const vt::Sha256Digest& digest)
{
    char text[vt::kSha256HexSize];
    EXPECT_TRUE(vt::FormatSha256Hex(digest, text, sizeof text));
    return text;
}

// The message fed in pieces of the given sizes, taken in turn over and over.
std::string HashInPieces(const std::string& message, const size_t* pieces, size_t pieceCount)
{
    vt::CSha256 hasher;
    size_t at = 0;
    // At least one piece must be above zero for a message that is not empty, or the loop never
    // ends. An empty message skips the loop, so Final runs with no Update before it. The last
    // piece is cut to what is left: 56 bytes in pieces of 1 and 63 go in as 1 and 55.
    for (size_t i = 0; at < message.size(); i = (i + 1) % pieceCount) {
        const size_t take = std::min(pieces[i], message.size() - at);
        hasher.Update(message.data() + at, take);
        at += take;
    }
    return Hex(hasher.Final());
}

struct Vector {
    const char* name;
    std::string message;
    const char* hex;
};

// The order matters: other tests take the empty message as entry 0 and "abc" as entry 1. The
// lengths try the padding, which needs 9 bytes: 56 bytes leave only 8 in the block, so a second
// one follows, while a million bytes are exactly 15625 blocks and the padding gets a block to
// itself.
const Vector kVectors[] = {
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"896 bits",
     "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {"a million a", std::string(1000000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256Test, PublishedVectorsWholeAndInPieces)
{
    // Pieces that end inside a block, exactly at its end, and past it, so that
    // the held-back bytes and the blocks taken from the caller's buffer mix.
    struct Split { const char* name; size_t pieces[4]; size_t count; };
    // The huge size is cut to the message's length, giving one Update. In the sixth split, 1 and
    // 63 fill a block together, then 2 and 129 make two blocks with 3 bytes over. The 0 in the
    // last split checks that an empty Update changes nothing.
    const Split splits[] = {
        {"whole", {~size_t(0)}, 1},
        {"1", {1}, 1},
        {"63", {63}, 1},
        {"64", {64}, 1},
        {"65", {65}, 1},
        {"1,63,2,129", {1, 63, 2, 129}, 4},
        {"7,4099,64,0", {7, 4099, 64, 0}, 4},
    };
    for (const Vector& v : kVectors) {
        for (const Split& s : splits)
            EXPECT_EQ(v.hex, HashInPieces(v.message, s.pieces, s.count)) << v.name << " in pieces " << s.name;
    }
}

// The published gigabyte: its length in bits (2^33) does not fit in 32 bits,
// as that of any file over 512 MiB does not.
// The processor's SHA instructions, where there are any, give what the portable
// code gives: every length across a few blocks, fed whole and in odd pieces, and
// the published vectors through the portable code alone.
TEST(Sha256Test, TheProcessorsInstructionsAndThePortableCodeAgree)
{
    std::string message;
    // 300 bytes are four blocks and 44 bytes, so the lengths tried below leave every possible
    // remainder in the last block. The odd factor keeps any 256 bytes in a row distinct, so a
    // misplaced byte shows.
    for (size_t i = 0; i < 300; ++i)
        message += static_cast<char>((i * 131 + 7) & 0xff);
    const size_t pieces[] = {1, 63, 64, 65, 5};
    for (size_t length = 0; length <= message.size(); ++length) {
        const std::string part = message.substr(0, length);
        // Set before the hasher is made inside HashInPieces, so that one whole message goes
        // through the code under comparison.
        vt::AllowSha256Extensions(false);
        const std::string portable = HashInPieces(part, pieces, 5);
        vt::AllowSha256Extensions(true);
        EXPECT_EQ(portable, HashInPieces(part, pieces, 5)) << length;
        // The length serves as the single piece. At 0 this still ends, because an empty message
        // never enters the loop.
        EXPECT_EQ(portable, HashInPieces(part, &length, 1)) << length;
    }
    vt::AllowSha256Extensions(false);
    for (const Vector& v : kVectors) {
        const size_t whole = v.message.size() + 1;
        EXPECT_EQ(v.hex, HashInPieces(v.message, &whole, 1)) << v.name;
    }
    vt::AllowSha256Extensions(true);
    if (!vt::Sha256ExtensionsPresent())
        std::printf("no SHA instructions here: the portable code was held against itself\n");
}

TEST(Sha256Test, AMessageLongerThanFourGigabits)
{
    const std::string pattern = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno";
    std::string piece;
    for (int i = 0; i < 16 * 1024; ++i)
        piece += pattern;  // 1 MiB
    vt::CSha256 hasher;
    // 1024 pieces of 1 MiB make 2^30 bytes, or 2^33 bits; a bit count kept in 32 bits would wrap
    // to 0 and give another digest.
    for (int i = 0; i < 1024; ++i)
        hasher.Update(piece.data(), piece.size());
    EXPECT_EQ("50e72a0e26442fe2552dc3938ac58658228c0cbfb1d2ca872ae435266fcd055e", Hex(hasher.Final()));
}

TEST(Sha256Test, FinalAndInitStartANewMessage)
{
    vt::CSha256 hasher;
    hasher.Update("abc", 3);
    EXPECT_EQ(kVectors[1].hex, Hex(hasher.Final()));
    // Nothing of the first message is left in the second.
    hasher.Update("abc", 3);
    EXPECT_EQ(kVectors[1].hex, Hex(hasher.Final()));
    // With nothing fed since the last Final, the digest must be that of the empty message.
    EXPECT_EQ(kVectors[0].hex, Hex(hasher.Final()));

    const std::string started(100, 'x');
    // 100 bytes are one full block and 36 held back, so Init has to drop the running state, the
    // held bytes and the length alike.
    hasher.Update(started.data(), started.size());
    hasher.Init();
    hasher.Update("abc", 3);
    EXPECT_EQ(kVectors[1].hex, Hex(hasher.Final()));
}

TEST(Sha256Test, FormatsLowerCaseIntoABufferBigEnough)
{
    vt::Sha256Digest digest;
    // Gives 0a, 1b, 2c and so on, wrapping past ff: byte 14 is f8 and byte 15 is 09. Bytes below
    // 10 show that the leading zero is written.
    for (size_t i = 0; i < digest.size(); ++i)
        digest[i] = static_cast<unsigned char>(i * 0x11 + 0x0a);
    char text[vt::kSha256HexSize];
    ASSERT_TRUE(vt::FormatSha256Hex(digest, text, sizeof text));
    EXPECT_STREQ("0a1b2c3d4e5f708192a3b4c5d6e7f8091a2b3c4d5e6f8091a2b3c4d5e6f70819", text);

    char small[vt::kSha256HexSize - 1];
    // One byte short leaves no room for the terminator after 64 digits. The fill proves that the
    // empty string found afterwards was written by the call.
    std::memset(small, 'x', sizeof small);
    EXPECT_FALSE(vt::FormatSha256Hex(digest, small, sizeof small));
    EXPECT_STREQ("", small);
    EXPECT_FALSE(vt::FormatSha256Hex(digest, nullptr, 0));
}

TEST(Sha256Test, ParsesExactlySixtyFourHexDigits)
{
    const std::string lower = kVectors[1].hex;
    std::string upper = lower;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return c >= 'a' ? c - 32 : c; });
    std::string mixed = lower;
    // These places already hold b and d, so only the case changes and the digest must stay the
    // same.
    mixed[0] = 'B';
    mixed[63] = 'D';
    std::string nonHex = lower;
    nonHex[40] = 'g';
    std::string blankInside = lower;
    blankInside[32] = ' ';

    struct Case { const char* name; std::string text; bool parsed; };
    // The 0x case drops two digits to stay 64 characters long, so it must fail on its x and not on
    // its length.
    const Case cases[] = {
        {"lower case", lower, true},
        {"upper case", upper, true},
        {"mixed case", mixed, true},
        {"63 digits", lower.substr(0, 63), false},
        {"65 digits", lower + "0", false},
        {"a letter past f", nonHex, false},
        {"a blank inside", blankInside, false},
        {"a blank before", " " + lower, false},
        {"a blank after", lower + " ", false},
        {"a 0x prefix", "0x" + lower.substr(2), false},
        {"empty", "", false},
    };
    // A marker that differs from the parsed digest, to show that a refused text leaves the
    // caller's digest as it was.
    const vt::Sha256Digest untouched = {0xee};
    for (const Case& c : cases) {
        vt::Sha256Digest digest = untouched;
        EXPECT_EQ(c.parsed, vt::ParseSha256Hex(c.text.c_str(), &digest)) << c.name;
        if (c.parsed)
            EXPECT_EQ(lower, Hex(digest)) << c.name;
        else
            EXPECT_EQ(untouched, digest) << c.name;
    }
    vt::Sha256Digest digest;
    EXPECT_FALSE(vt::ParseSha256Hex(nullptr, &digest));
}

TEST(Sha256Test, HashesAWholeFile)
{
    TempDir dir;
    // More than one read of the file, ending in a part block.
    std::string large(3 * 64 * 1024 + 17, '\0');
    // i * 7 alone repeats every 256 bytes, which would make all the 64 KiB stretches alike; the
    // added i / 251 sets them apart, so a stretch read twice or out of order changes the digest.
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7 + i / 251);
    vt::CSha256 hasher;
    hasher.Update(large.data(), large.size());
    const std::string largeHex = Hex(hasher.Final());

    struct Case { const char* name; std::string contents; std::string hex; };
    const Case cases[] = {
        {"empty.bin", "", kVectors[0].hex},
        {"abc.txt", "abc", kVectors[1].hex},
        {"large.bin", large, largeHex},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write(c.name, c.contents);
        vt::Sha256Digest digest;
        // Starts as something other than success, so the check below proves that the call sets it.
        DWORD error = 12345;
        ASSERT_TRUE(vt::HashFileSha256(path.c_str(), &digest, &error)) << c.name;
        EXPECT_EQ(c.hex, Hex(digest)) << c.name;
        EXPECT_EQ(DWORD(ERROR_SUCCESS), error) << c.name;
    }
}

TEST(Sha256Test, AFileThatCannotBeReadGivesTheSystemsReason)
{
    TempDir dir;
    const std::string shared = dir.Write("shared.txt", "abc");
    const std::string held = dir.Write("held.txt", "abc");
    CreateDirectoryA(dir.File("folder").c_str(), nullptr);
    // Another reader that lets others read too is no obstacle; one that lets
    // nobody in is.
    vt::CKernelHandle sharing(CreateFileA(shared.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(sharing.IsValid());
    // A share mode of 0 makes every later open fail while this handle is open, so it has to
    // outlive the loop below.
    vt::CKernelHandle holding(CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holding.IsValid());

    vt::Sha256Digest digest;
    DWORD error = 0;
    EXPECT_TRUE(vt::HashFileSha256(shared.c_str(), &digest, &error));
    EXPECT_EQ(kVectors[1].hex, Hex(digest));

    struct Case { const char* name; std::string path; DWORD error; };
    const Case cases[] = {
        {"missing file", dir.File("missing.bin"), ERROR_FILE_NOT_FOUND},
        {"missing folder", dir.File("none\\a.bin"), ERROR_PATH_NOT_FOUND},
        {"folder", dir.File("folder"), ERROR_ACCESS_DENIED},
        {"held without sharing", held, ERROR_SHARING_VIOLATION},
    };
    for (const Case& c : cases) {
        // Cleared so that the code left by the case before cannot pass for this one's.
        error = 0;
        EXPECT_FALSE(vt::HashFileSha256(c.path.c_str(), &digest, &error)) << c.name;
        EXPECT_EQ(c.error, error) << c.name;
    }
}

} // namespace
