#include "engine/act/staging_check.h"

#include <string>

#include "platform/sha256.h"

namespace vt {

CFileResult CheckStagingCopy(const CFilePlan& plan)
{
    CFileResult result;
    // Every file whose hash is known is checked, whether or not its source was.
    if (plan.hash.status != HashStatus::Matches && plan.hash.status != HashStatus::Listed)
        return result;
    Sha256Digest actual{};
    DWORD error = 0;
    result.failedStep = FailedStep::StagingCheck;
    if (!HashFileSha256(plan.staging.c_str(), &actual, &error)) {
        result.error = error != 0 ? error : ERROR_READ_FAULT;
        return result;
    }
    if (actual != plan.hash.expected) {
        result.detail = "its SHA-256 is " + Sha256Hex(actual) + ", expected " + Sha256Hex(plan.hash.expected);
        return result;
    }
    return CFileResult();
}

} // namespace vt
