#include "engine/decide/version_check.h"

#include <string>

#include "common/quote.h"
#include "engine/decide/version_match.h"

namespace vt {

CCheckVerdict CheckAvailableVersion(const CEntrySection& entry, const CRunContext& context,
                                   const CMachineFacts& machine)
{
    CCheckVerdict verdict;
    if (!entry.availableVer.present) {
        verdict.why = "no AvailableVer: the section never applies";
        return verdict;
    }
    const CInstalledVersions& installed = machine.installed;
    if (installed.generation == 0) {
        verdict.why = "no installed product: none of the version keys of generations 1, 2 and 3 "
                      "exists";
        return verdict;
    }
    verdict.generation = installed.generation;
    const std::string generation = "generation " + std::to_string(installed.generation);
    // The installed version must be one and only one.
    if (installed.versions.size() != 1) {
        verdict.why = generation + ": " + std::to_string(installed.versions.size()) +
                      " installed versions found where exactly one is needed";
        return verdict;
    }

    const CComparedVersion compared = GetComparedVersion(installed, machine.appDirectory, context.rules);
    const bool ignoreDots = installed.generation == 3;
    for (const std::string& item : entry.availableVer.items) {
        if (MatchVersionItem(item.c_str(), compared.version.c_str(), ignoreDots)) {
            verdict.passes = true;
            return verdict;
        }
    }
    verdict.why = "installed version " + Quote(compared.version) + " (" + generation + ", from " +
                  compared.source + ") matches none of " + QuoteList(entry.availableVer.items);
    return verdict;
}

} // namespace vt
