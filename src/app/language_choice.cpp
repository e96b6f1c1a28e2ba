/*
 * Cuts a language tag into lower-case subtags; the first picks the language, the later ones the
 * Chinese script or region.
 */
#include "language_choice.hpp"

#include "ascii.hpp"

#include <vector>

namespace velmora {

std::string catalogue_for_language(const std::string& tag)
{
    // "zh_TW.UTF-8@variant": the encoding and the modifier say nothing of the language.
    const std::string name = lower_ascii(tag.substr(0, tag.find_first_of(".@")));
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t end = name.find_first_of("_-", start);
        parts.push_back(name.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // The loop pushes before it can break, so parts[0] exists even for an empty tag.
    if (parts[0] == "en")
        return "en";
    if (parts[0] != "zh")
        return {};
    bool traditional = false;
    bool hong_kong = false;
    for (size_t i = 1; i < parts.size(); ++i) {
        // Simplified script outranks any region: "zh-Hans-HK" gives "zh_CN".
        if (parts[i] == "hans")
            return "zh_CN";
        traditional |= parts[i] == "hant" || parts[i] == "tw";
        hong_kong |= parts[i] == "hk" || parts[i] == "mo";
    }
    // "zh-Hant-HK" sets both flags, so Hong Kong is tested first; bare "zh" sets neither.
    return hong_kong ? "zh_HK" : traditional ? "zh_TW" : "zh_CN";
}

} // namespace velmora
