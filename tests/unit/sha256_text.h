// The SHA-256 of a text as [Hashes] writes it, for tests that lay out hashed updates.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/sha256.h"

namespace vt_test {

inline std::string HexOf(const std::string& bytes)
{
    vt::CSha256 hasher;
    hasher.Update(bytes.data(), bytes.size());
    char text[vt::kSha256HexSize];
    EXPECT_TRUE(vt::FormatSha256Hex(hasher.Final(), text, sizeof text));
    return text;
}

} // namespace vt_test
