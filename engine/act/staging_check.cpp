#include "engine/act/staging_check.h"

#include <string>

#include "platform/sha256.h"

namespace vt {

namespace {

std::string Hex(const Sha256Digest& digest)
{
    char text[kSha256HexSize];
    return FormatSha256Hex(digest, text, sizeof text) ? std::string(text) : std::string();
}

} // namespace

CFileResult CheckStagingCopy(const CFilePlan& plan)
{
    CFileResult result;
    if (plan.hash.status != HashStatus::Matches)
        return result;
    Sha256Digest actual{};
    DWORD error = 0;
    result.failedStep = FailedStep::StagingCheck;
    if (!HashFileSha256(plan.staging.c_str(), &actual, &error)) {
        result.error = error != 0 ? error : ERROR_READ_FAULT;
        return result;
    }
    if (actual != plan.hash.expected) {
        result.detail = "its SHA-256 is " + Hex(actual) + ", expected " + Hex(plan.hash.expected);
        return result;
    }
    return CFileResult();
}

} // namespace vt
