#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/control_reader.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "tests/unit/fixtures.h"

namespace {

using vt_test::TempDir;
using vt_test::TempRegKey;

const char kTestKey[] = "Software\\VtUnitTests\\Platform";

TEST(ProfileTest, ReadsFollowTheCountRules)
{
    TempDir dir;
    const std::string ini = dir.Write("c.ini",
                                      "[Control]\r\n"
                                      "Title=  My Update  \r\n"
                                      "Quoted=\"a b\"\r\n"
                                      "Empty=\r\n"
                                      "Reboot=0\r\n");
    struct Case { const char* key; const char* def; DWORD count; const char* value; };
    const Case cases[] = {
        {"Title", "", 9, "My Update"},  // blanks around the value removed
        {"title", "", 9, "My Update"},  // keys ignore case
        {"Quoted", "", 3, "a b"},       // one pair of enclosing quotes removed
        {"Empty", "dflt", 0, ""},       // present but empty: count 0
        {"Absent", "dflt", 4, "dflt"},  // absent: a copy of the default
        {"Absent", "", 0, ""},
    };
    for (const Case& c : cases) {
        char buf[64];
        EXPECT_EQ(c.count, vt::ReadProfileText(ini.c_str(), "control", c.key, c.def, buf, sizeof buf))
            << c.key;
        EXPECT_STREQ(c.value, buf) << c.key;
    }
    EXPECT_EQ(0, vt::CControlReader(ini).ReadInt("Control", "Reboot", 1));
    EXPECT_EQ(1, vt::CControlReader(ini).ReadInt("Control", "Absent", 1));
    EXPECT_EQ(1, vt::CControlReader(dir.File("missing.ini")).ReadInt("Control", "Reboot", 1));
}

TEST(ProfileTest, AValueLongerThanTheBufferIsCutAtItsSize)
{
    TempDir dir;
    const std::string ini = dir.Write("c.ini", "[S]\r\nK=" + std::string(40, 'v') + "\r\n");
    char buf[32];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(30u, vt::ReadProfileText(ini.c_str(), "S", "K", "", buf, 31));
    EXPECT_EQ(std::string(30, 'v'), buf);
    EXPECT_EQ('x', buf[31]);
}

TEST(ProfileTest, AValueThatExactlyFillsItsBufferIsToldFromACutOne)
{
    TempDir dir;
    struct Case { size_t length; bool fits; };
    const Case cases[] = {{30, true}, {31, false}, {29, true}, {100, false}};
    for (const Case& c : cases) {
        const std::string ini = dir.Write("c.ini", "[S]\r\nK=" + std::string(c.length, 'v') + "\r\n");
        char buf[31];
        bool fits = !c.fits;
        const DWORD n = vt::ReadProfileText(ini.c_str(), "S", "K", "", buf, sizeof buf, &fits);
        EXPECT_EQ(c.fits, fits) << c.length;
        EXPECT_EQ(c.length < 31 ? c.length : 30u, n) << c.length;
        EXPECT_EQ(std::string(n, 'v'), buf) << c.length;
    }
}

TEST(ProfileTest, NoFileNameYieldsTheDefaultWithoutTouchingWinIni)
{
    char buf[16];
    EXPECT_EQ(10u, vt::ReadProfileText("", "Control", "DllName", "Vtswap.dll", buf, sizeof buf));
    EXPECT_STREQ("Vtswap.dll", buf);
    EXPECT_EQ(0u, vt::ReadProfileText(nullptr, "Control", "Title", "", buf, sizeof buf));
}

TEST(ProfileTest, WriteCreatesAndReplaces)
{
    TempDir dir;
    const std::string ini = dir.File("about.ini");
    ASSERT_TRUE(vt::WriteProfileText(ini.c_str(), "Version", "Release", "4010"));
    ASSERT_TRUE(vt::WriteProfileText(ini.c_str(), "Version", "Release", "4010a"));
    vt::FlushProfile(ini.c_str());
    char buf[32];
    EXPECT_EQ(5u, vt::ReadProfileText(ini.c_str(), "Version", "Release", "", buf, sizeof buf));
    EXPECT_STREQ("4010a", buf);
}

TEST(RegistryTest, TextReadsAreBoundedAndTerminated)
{
    TempRegKey key(kTestKey);
    key.SetText("", "", "default text");
    key.SetText("", "Long", std::string(300, 'L'));
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    key.SetBinary("", "Raw", unterminated, sizeof unterminated);

    vt::CRegKey open = vt::OpenRegKey(HKEY_CURRENT_USER, key.Subkey().c_str(), KEY_READ);
    ASSERT_TRUE(open.IsValid());
    char buf[259];
    EXPECT_EQ(vt::RegRead::Ok, vt::ReadRegText(open.Get(), "", buf, sizeof buf));
    EXPECT_STREQ("default text", buf);
    EXPECT_EQ(vt::RegRead::TooLong, vt::ReadRegText(open.Get(), "Long", buf, sizeof buf));
    EXPECT_STREQ("", buf);
    EXPECT_EQ(vt::RegRead::Ok, vt::ReadRegText(open.Get(), "Raw", buf, sizeof buf));
    EXPECT_STREQ("abcd", buf);
    EXPECT_EQ(vt::RegRead::Absent, vt::ReadRegText(open.Get(), "Absent", buf, sizeof buf));
}

// A buffer of N bytes holds a text of N - 1 characters, stored with its zero or
// without one; one character more does not fit, and is never cut.
TEST(RegistryTest, TextsThatExactlyFillTheirBuffer)
{
    struct Case { size_t length; bool terminated; vt::RegRead read; };
    const Case cases[] = {
        {258, true, vt::RegRead::Ok},
        {259, true, vt::RegRead::TooLong},
        {258, false, vt::RegRead::Ok},
        {259, false, vt::RegRead::TooLong},
        {0, true, vt::RegRead::Ok},
    };
    for (const Case& c : cases) {
        TempRegKey key(kTestKey);
        const std::string text(c.length, 'x');
        if (c.terminated)
            key.SetText("", "V", text);
        else
            key.SetBinary("", "V", text.data(), static_cast<DWORD>(text.size()));
        vt::CRegKey open = vt::OpenRegKey(HKEY_CURRENT_USER, key.Subkey().c_str(), KEY_READ);
        char buf[259];
        EXPECT_EQ(c.read, vt::ReadRegText(open.Get(), "V", buf, sizeof buf))
            << c.length << " " << c.terminated;
        EXPECT_EQ(c.read == vt::RegRead::Ok ? text : std::string(), buf) << c.length;
    }
}

TEST(RegistryTest, SubkeysAreCountedAndEnumeratedWithinTheirBuffer)
{
    TempRegKey key(kTestKey);
    key.SetText("4.0.1", "", "");
    key.SetText(std::string(40, 'n'), "", "");
    vt::CRegKey open = vt::OpenRegKey(HKEY_CURRENT_USER, key.Subkey().c_str(), KEY_READ);
    ASSERT_TRUE(open.IsValid());
    EXPECT_EQ(2u, vt::CountRegSubkeys(open.Get()));
    int fitted = 0;
    for (DWORD i = 0; i < 2; ++i) {
        char name[32];
        if (vt::EnumRegSubkey(open.Get(), i, name, sizeof name)) {
            EXPECT_STREQ("4.0.1", name);
            ++fitted;
        }
    }
    EXPECT_EQ(1, fitted);
}

TEST(RegistryTest, WriteDefaultText)
{
    TempRegKey key(kTestKey);
    vt::CRegKey open = vt::OpenRegKey(HKEY_CURRENT_USER, key.Subkey().c_str(), KEY_ALL_ACCESS);
    ASSERT_TRUE(vt::WriteRegDefaultText(open.Get(), "4010a"));
    char buf[16];
    EXPECT_EQ(vt::RegRead::Ok, vt::ReadRegText(open.Get(), "", buf, sizeof buf));
    EXPECT_STREQ("4010a", buf);
}

// An owner whose closes are counted, so that a close is seen, not inferred.
std::vector<int> g_closed;
struct CountingTraits {
    using Handle = int;
    static Handle Null() { return 0; }
    static bool IsNull(Handle h) { return h == 0; }
    static void Close(Handle h) { g_closed.push_back(h); }
};

TEST(HandleTest, OwnershipMovesAndClosesOnce)
{
    g_closed.clear();
    {
        vt::CUniqueHandle<CountingTraits> first(7);
        vt::CUniqueHandle<CountingTraits> second = std::move(first);  // moved: nothing closed
        EXPECT_TRUE(g_closed.empty());
        vt::CUniqueHandle<CountingTraits> third(8);
        third = std::move(second);  // 8 is closed; 7 now belongs to third
        EXPECT_EQ(std::vector<int>{8}, g_closed);
        EXPECT_EQ(7, third.Release());  // given up: never closed by the owner
        third.Reset(9);
    }
    EXPECT_EQ((std::vector<int>{8, 9}), g_closed);  // 9 at the end of its scope, once

    // A real file: held without sharing, it cannot be deleted until its owner closes it.
    TempDir dir;
    const std::string path = dir.Write("held.txt", "x");
    vt::CKernelHandle file(
        CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file.IsValid());
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    file.Reset();
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST(HandleTest, RegistryKeysMoveBetweenOwners)
{
    TempRegKey key(kTestKey);
    vt::CRegKey first = vt::OpenRegKey(HKEY_CURRENT_USER, key.Subkey().c_str(), KEY_READ);
    ASSERT_TRUE(first.IsValid());
    vt::CRegKey second = std::move(first);
    EXPECT_FALSE(first.IsValid());
    EXPECT_TRUE(second.IsValid());
    second = vt::CRegKey();
    EXPECT_FALSE(second.IsValid());
    EXPECT_FALSE(vt::OpenRegKey(HKEY_CURRENT_USER, "Software\\VtUnitTests\\Absent", KEY_READ));
}

TEST(FilesTest, PathExistsFindsFilesAndFolders)
{
    TempDir dir;
    dir.Write("a.dll", "x");
    EXPECT_TRUE(vt::PathExists(dir.File("a.dll").c_str()));
    EXPECT_TRUE(vt::PathExists(dir.Path().c_str()));
    EXPECT_FALSE(vt::PathExists(dir.File("b.dll").c_str()));
    EXPECT_FALSE(vt::PathExists(""));
    EXPECT_FALSE(vt::PathExists(nullptr));
}

TEST(FilesTest, ModulePathIsRefusedWhenItDoesNotFit)
{
    char full[MAX_PATH];
    ASSERT_TRUE(vt::GetModulePath(nullptr, full, sizeof full));
    const DWORD len = static_cast<DWORD>(std::strlen(full));
    char exact[MAX_PATH];
    EXPECT_TRUE(vt::GetModulePath(nullptr, exact, len + 1));
    EXPECT_STREQ(full, exact);
    EXPECT_FALSE(vt::GetModulePath(nullptr, exact, len));
    EXPECT_STREQ("", exact);
}

} // namespace
