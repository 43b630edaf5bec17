/*
 * Works out the columns of the matrix from the versions and devices the entry sections name.
 * ProductStates asks VersionsNear for versions on and around each AvailableVer item, which uses
 * StepVersion for the neighbours, and sorts them with VersionBefore. A version within the limit
 * becomes a plain column, followed by columns for the devices of sections that pass their version
 * check there. At the end each column gets a unique id, by which the output refers to it.
 */
#include "tools/vtcheck/matrix/matrix_states.h"

#include <algorithm>
#include <set>

#include "engine/decide/version_check.h"
#include "engine/decide/version_match.h"
#include "tools/vtcheck/matrix/matrix_machines.h"

namespace vtcheck {

namespace {

// Columns of one generation the matrix shows at most: more are no table anyone
// reads, and a hostile control file of thousands of versions must not take
// minutes. The ones left out are counted and said.
constexpr size_t kMaxStatesPerGeneration = 150;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool NamesDevice(const vt::CEntrySection& entry)
{
    return entry.port.present || entry.mdl.present || entry.model.present;
}

// The devices a section names: each model item with each port item, as the
// section lists them (a list it lacks: no model, or no port). An empty item,
// compared over its length, matches any device: it names none of its own.
std::vector<CProductState> DevicesNamed(const vt::CEntrySection& entry)
{
    std::vector<std::pair<ModelStyle, std::string>> models;
    // MDL takes precedence over Model: a section with both compares MDL alone.
    const vt::CListValue& list = entry.mdl.present ? entry.mdl : entry.model;
    const ModelStyle style = entry.mdl.present ? ModelStyle::Mdl : ModelStyle::Model;
    for (const std::string& item : list.items) {
        if (!item.empty())
            models.emplace_back(style, item);
    }
    // A list with nothing usable gets one blank entry, so that the loops below still run over the
    // other list. Two models and no port give two devices; a blank model with a blank port is
    // dropped by HasDevice.
    if (models.empty())
        models.emplace_back(ModelStyle::None, std::string());
    std::vector<std::string> ports;
    for (const std::string& item : entry.port.items) {
        if (!item.empty())
            ports.push_back(item);
    }
    if (ports.empty())
        ports.emplace_back();
    std::vector<CProductState> devices;
    for (const auto& model : models) {
        for (const std::string& port : ports) {
            CProductState device;
            device.modelStyle = model.first;
            device.model = model.second;
            device.port = port;
            if (device.HasDevice())
                devices.push_back(device);
        }
    }
    return devices;
}

// Lowers letters and turns anything but letters, digits and dots into an underscore: VT-420 gives
// vt_420. Different texts can therefore share a part, which ProductStates sorts out.
std::string IdPart(const std::string& text)
{
    std::string id;
    for (char c : text) {
        if ((c >= 'a' && c <= 'z') || IsDigit(c) || c == '.')
            id += c;
        else if (c >= 'A' && c <= 'Z')
            id += static_cast<char>(c - 'A' + 'a');
        else
            id += '_';
    }
    return id;
}

// Generation 2, version 1.05, MDL VT-420 on USB gives g2-1.05-mdl-vt_420-port-usb.
std::string StateId(const CProductState& state)
{
    if (state.generation == 0)
        return "none";
    std::string id = "g" + std::to_string(state.generation) + "-" + IdPart(state.version);
    if (state.modelStyle == ModelStyle::Mdl)
        id += "-mdl-" + IdPart(state.model);
    if (state.modelStyle == ModelStyle::Model)
        id += "-model-" + IdPart(state.model);
    if (!state.port.empty())
        id += "-port-" + IdPart(state.port);
    return id;
}

} // namespace

// Counts like an odometer over the digits alone, other characters staying in place: 1.09 steps up
// to 1.10, and 1.00 down to 0.99. A text without digits or a step down from zero gives false; out
// has been written by then, so use it only after true.
bool StepVersion(const std::string& version, int step, std::string& out)
{
    out = version;
    std::vector<size_t> digits;
    for (size_t i = 0; i < out.size(); ++i) {
        if (IsDigit(out[i]))
            digits.push_back(i);
    }
    if (digits.empty())
        return false;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        char& c = out[*it];
        if (step > 0) {
            if (c != '9') {
                ++c;
                return true;
            }
            c = '0';
        } else {
            if (c != '0') {
                --c;
                return true;
            }
            c = '9';
        }
    }
    if (step < 0)
        return false;  // every digit was 0: nothing is below
    // Every digit was 9 and is now 0, so the number grows by one place: 9.9 became 0.0 and turns
    // into 10.0.
    out.insert(digits.front(), 1, '1');
    return true;
}

// Compares runs of digits as numbers, so 1.9 comes before 1.10. The runs stay text without leading
// zeros, the longer being the greater, so a long run cannot overflow.
bool VersionBefore(const std::string& a, const std::string& b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            size_t ei = i, ej = j;
            while (ei < a.size() && IsDigit(a[ei]))
                ++ei;
            while (ej < b.size() && IsDigit(b[ej]))
                ++ej;
            std::string x = a.substr(i, ei - i), y = b.substr(j, ej - j);
            // For a run of zeros find_first_not_of gives npos; min cuts that to the size, and the
            // run becomes empty, the smallest number.
            x.erase(0, std::min(x.find_first_not_of('0'), x.size()));
            y.erase(0, std::min(y.find_first_not_of('0'), y.size()));
            if (x.size() != y.size())
                return x.size() < y.size();
            if (x != y)
                return x < y;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j))
        return a.size() - i < b.size() - j;
    // Reached by texts equal as numbers, such as 1.0 and 1.00: the plain comparison still gives
    // them a fixed order.
    return a < b;
}

// A star counts as 0, and generation 3 loses its dots: 1.0* gives 1.00 with neighbours 0.99 and
// 1.01, or for generation 3 100 with 099 and 101. Their order is free, as ProductStates sorts
// them.
std::vector<std::string> VersionsNear(const std::string& item, int generation)
{
    std::string version;
    for (char c : item) {
        if (generation == 3 && c == '.')
            continue;
        const char v = c == '*' ? '0' : c;
        if (generation == 3 && !IsDigit(v))
            return {};  // the About file's version is digits only: nothing can match
        version += v;
    }
    if (item.empty())
        return {};  // an empty item matches nothing
    std::vector<std::string> nearBy;
    std::string other;
    if (StepVersion(version, -1, other))
        nearBy.push_back(other);
    nearBy.push_back(version);
    if (StepVersion(version, +1, other))
        nearBy.push_back(other);
    for (std::string& edge : vt::VersionsAtEdges(item, generation == 3)) {
        if (std::find(nearBy.begin(), nearBy.end(), edge) == nearBy.end())
            nearBy.push_back(std::move(edge));
    }
    return nearBy;
}

std::vector<CProductState> ProductStates(const std::vector<vt::CEntrySection>& entries,
                                         const vt::CRunContext& context, size_t& leftOut)
{
    leftOut = 0;
    std::vector<CProductState> states;
    states.emplace_back();
    std::vector<std::vector<CProductState>> named;  // the devices of each section
    // A section without a device still gets an empty list, so that named[s] and entries[s] belong
    // together.
    for (const vt::CEntrySection& entry : entries)
        named.push_back(NamesDevice(entry) ? DevicesNamed(entry) : std::vector<CProductState>());

    for (int generation = 1; generation <= 3; ++generation) {
        std::vector<std::string> versions;
        std::set<std::string> seen;
        for (const vt::CEntrySection& entry : entries) {
            for (const std::string& item : entry.availableVer.items) {
                for (const std::string& version : VersionsNear(item, generation)) {
                    if (seen.insert(version).second)
                        versions.push_back(version);
                }
            }
        }
        std::stable_sort(versions.begin(), versions.end(), VersionBefore);
        size_t shown = 0;
        for (const std::string& version : versions) {
            // Plain and device columns share this limit. Past it the loop goes on to count
            // versions, without working out their devices.
            if (shown >= kMaxStatesPerGeneration) {
                ++leftOut;
                continue;
            }
            ++shown;
            CProductState plain;
            plain.generation = generation;
            plain.version = version;
            states.push_back(plain);
            // A device tells sections apart only where a section naming it
            // passes its version check.
            const vt::CMachineFacts facts = DescribeProduct(plain);
            std::set<std::string> seenDevices;
            for (size_t s = 0; s < entries.size(); ++s) {
                if (named[s].empty() || !vt::CheckAvailableVersion(entries[s], context, facts).passes)
                    continue;
                // device is a copy, since the same list serves later versions too. The key folds
                // case, so usb and USB give one column.
                for (CProductState device : named[s]) {
                    const std::string key = std::to_string(static_cast<int>(device.modelStyle)) +
                                            context.rules.FoldAsciiUpper(device.model) + "@" +
                                            context.rules.FoldAsciiUpper(device.port);
                    if (!seenDevices.insert(key).second)
                        continue;
                    if (shown >= kMaxStatesPerGeneration) {
                        ++leftOut;
                        continue;
                    }
                    ++shown;
                    device.generation = generation;
                    device.version = version;
                    states.push_back(device);
                }
            }
        }
    }
    std::set<std::string> ids;
    for (CProductState& state : states) {
        // VT-420 and VT/420 both give vt_420, so the second gets ~2 at the end. IdPart cannot
        // produce a tilde, so a suffix does not imitate another name.
        state.id = StateId(state);
        // Names that differ only in what an id cannot hold stay apart.
        for (int n = 2; !ids.insert(state.id).second; ++n)
            state.id = StateId(state) + "~" + std::to_string(n);
    }
    return states;
}

} // namespace vtcheck
