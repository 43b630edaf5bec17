/*
 * Words the line that names the one command line word Vtcheck could not take, looking it up in a
 * single list of options that also serves for the nearest-name hint.
 */
#include "tools/vtcheck/options.h"

#include "common/nearest_name.h"
#include "common/quote.h"

namespace vtcheck {

const std::vector<std::string>& OptionNames()
{
    static const std::vector<std::string> names = {
        "--json",   "--all",  "--write-hashes", "--detect", "--detection-script",
        "--matrix", "--html", "--undo",         "--help"};
    return names;
}

std::string CommandLineProblem(const std::string& word, bool controlFileGiven)
{
    // An empty word has no dash either, so it is told as a control file name would be and never
    // looked up among the options.
    if (word.empty() || word[0] != '-') {
        if (controlFileGiven)
            return "Vtcheck: " + vt::Quote(word) + " is a second control file: one is checked at a time";
        return "Vtcheck: " + vt::Quote(word) + " is not understood";
    }
    for (const std::string& name : OptionNames()) {
        if (word == name)
            return "Vtcheck: " + vt::Quote(word) + " takes one page's file name after it, and is given once";
    }
    const std::string nearest = vt::NearestName(word, OptionNames());
    return "Vtcheck: unknown option " + vt::Quote(word) +
           (nearest.empty() ? std::string() : " (did you mean " + vt::Quote(nearest) + "?)");
}

} // namespace vtcheck
