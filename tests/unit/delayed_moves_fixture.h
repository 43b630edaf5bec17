// The NT family's delayed moves as a test writes and shows them: their bytes,
// and the machine's own values, which the restart reads.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/registry.h"
#include "tests/unit/restart.h"

namespace vt_test {

// The bytes of a REG_MULTI_SZ value: each text and its zero, then the zero
// that ends the list.
inline std::vector<BYTE> MoveValue(const std::vector<std::wstring>& texts, bool ended = true)
{
    std::vector<BYTE> bytes;
    auto add = [&bytes](wchar_t unit) {
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>((unit >> 8) & 0xFF));
    };
    for (const std::wstring& text : texts) {
        for (wchar_t unit : text)
            add(unit);
        add(0);
    }
    if (ended)
        add(0);
    return bytes;
}

// The value as readable text, for a failure's message.
inline std::string ShowMoveValue(const std::vector<BYTE>& bytes)
{
    std::string shown;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned unit = bytes[i] | (bytes[i + 1] << 8);
        if (unit == 0)
            shown += "|";
        else if (unit < 0x80)
            shown += static_cast<char>(unit);
        else
            shown += "<" + std::to_string(unit) + ">";
    }
    if (bytes.size() % 2 != 0)
        shown += "<odd byte>";
    return shown;
}

// Both values of the machine, empty before and after each test, written and
// read back through the Unicode functions, as the restart reads them.
class DelayedMovesOnTheMachine : public testing::Test {
protected:
    void SetUp() override
    {
        session = vt::OpenRegKey(HKEY_LOCAL_MACHINE, kSessionManager, KEY_ALL_ACCESS);
        ASSERT_TRUE(static_cast<bool>(session));
        Clear();
    }
    void TearDown() override { Clear(); }

    void Set(const std::vector<BYTE>& value, const wchar_t* name = kFirst)
    {
        ASSERT_TRUE(vt::WriteRegBytes(session.Get(), name, REG_MULTI_SZ, value));
    }
    std::vector<BYTE> Get(DWORD* type = nullptr)
    {
        DWORD read = 0;
        std::vector<BYTE> value;
        const vt::CSysResult got = vt::ReadRegBytes(session.Get(), kFirst, read, value);
        if (type != nullptr)
            *type = got ? read : REG_NONE;
        return value;
    }

    static constexpr const wchar_t* kFirst = L"PendingFileRenameOperations";
    static constexpr const wchar_t* kSecond = L"PendingFileRenameOperations2";
    vt::CRegKey session;

private:
    void Clear()
    {
        RegDeleteValueW(session.Get(), kFirst);
        RegDeleteValueW(session.Get(), kSecond);
    }
};

} // namespace vt_test
