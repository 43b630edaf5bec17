#include "common/staging_claims.h"

#include "common/tab_fields.h"
#include "platform/path_parts.h"
#include "platform/text.h"

namespace vt {

namespace {

constexpr char kWithdrawn[] = "-";
constexpr char kOldContent[] = "old";
constexpr int kMaxStagingNumber = 1024;
constexpr ULONGLONG kTimeSlack = 2ULL * 10000000ULL;  // two seconds in FILETIME units

// The file name after the last '\'.
std::string NameOf(const std::string& path, const CCharRules& rules)
{
    const char* slash = rules.FindLastChar(path.c_str(), '\\');
    return slash != nullptr ? std::string(slash + 1) : path;
}

bool IsStagingNameOf(const std::string& path, const std::string& target, const CCharRules& rules)
{
    std::string folder;
    std::string targetFolder;
    if (!GetFolderOf(path.c_str(), rules, folder) || !GetFolderOf(target.c_str(), rules, targetFolder) ||
        !rules.EqualNoCase(folder.c_str(), targetFolder.c_str()))
        return false;
    const std::string name = NameOf(path, rules);
    const std::string base = NameOf(target, rules);
    const size_t underscore = name.find('_');
    if (underscore == std::string::npos || underscore == 0 || underscore > 4)
        return false;
    ULONGLONG number = 0;
    if (!ParseNumber(name.substr(0, underscore), 10, number) || number >= kMaxStagingNumber)
        return false;
    // The number as the planner writes it: no leading zero.
    if (underscore > 1 && name[0] == '0')
        return false;
    return !base.empty() && rules.EqualNoCase(name.c_str() + underscore + 1, base.c_str());
}

// A number in base 10 or 16 (upper-case letters), at least width digits: written
// here rather than by a printf, whose 64-bit forms the oldest C runtimes lack.
std::string Digits(ULONGLONG value, unsigned base, size_t width)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789ABCDEF"[value % base]);
        value /= base;
    } while (value != 0);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return digits;
}

} // namespace

std::string StagingListIn(const std::string& windowsDir, const CCharRules& rules)
{
    if (windowsDir.empty())
        return std::string();
    return windowsDir + (rules.EndsWith(windowsDir.c_str(), '\\') ? "" : "\\") +
           kStagingListFileName;
}

std::string ClaimLine(const CStagingClaim& claim)
{
    return claim.path + "\t" + Digits(claim.stamp.size, 10, 1) + "\t" +
           Digits(claim.stamp.lastWrite, 16, 16) + "\t" + claim.target +
           (claim.oldContent ? std::string("\t") + kOldContent : std::string()) + "\r\n";
}

std::string WithdrawalLine(const std::string& path)
{
    return std::string(kWithdrawn) + "\t" + path + "\r\n";
}

CStagingListText ParseStagingList(const std::string& text, const CCharRules& rules)
{
    CStagingListText list;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        const std::vector<std::string> fields = SplitTabs(line);
        if (fields.size() == 2 && fields[0] == kWithdrawn && !fields[1].empty()) {
            ++list.withdrawals;
            for (std::vector<CStagingClaim>* claims : {&list.claims, &list.oldContent}) {
                for (size_t i = 0; i < claims->size();) {
                    if (rules.EqualNoCase((*claims)[i].path.c_str(), fields[1].c_str())) {
                        claims->erase(claims->begin() + static_cast<std::ptrdiff_t>(i));
                        ++list.withdrawals;
                    } else {
                        ++i;
                    }
                }
            }
            continue;
        }
        CStagingClaim claim;
        claim.oldContent = fields.size() == 5 && fields[4] == kOldContent;
        if ((fields.size() != 4 && !claim.oldContent) || fields[0].empty() || fields[3].empty() ||
            fields[2].size() != 16 || !ParseNumber(fields[1], 10, claim.stamp.size) ||
            !ParseNumber(fields[2], 16, claim.stamp.lastWrite)) {
            list.unprovable.push_back(line);
            continue;
        }
        claim.path = fields[0];
        claim.target = fields[3];
        (claim.oldContent ? list.oldContent : list.claims).push_back(std::move(claim));
    }
    return list;
}

bool AnswersToClaim(const CStagingClaim& claim, const CFileStamp& found, const CCharRules& rules)
{
    if (found.size != claim.stamp.size)
        return false;
    const ULONGLONG a = found.lastWrite;
    const ULONGLONG b = claim.stamp.lastWrite;
    if ((a > b ? a - b : b - a) > kTimeSlack)
        return false;
    return IsStagingNameOf(claim.path, claim.target, rules);
}

} // namespace vt
