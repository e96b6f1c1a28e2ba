/*
 * Looks a sentence up through the function that use_catalogue stored, then fills its numbered
 * places with the values in one pass.
 */
#include "sentence.hpp"

namespace velmora {
namespace {

std::function<std::string(const char*, const char*)>& catalogue()
{
    static std::function<std::string(const char*, const char*)> translate;
    return translate;
}

} // namespace

void use_catalogue(std::function<std::string(const char* context, const char* source)> translate)
{
    catalogue() = std::move(translate);
}

std::string sentence(const char* context, const char* source, const std::vector<std::string>& values)
{
    // Until a catalogue is set the stored function is empty, and calling an empty std::function
    // throws, hence the test.
    std::string form = catalogue() ? catalogue()(context, source) : std::string();
    if (form.empty())
        form = source;
    // One pass, so that a value holding "%2" is never read as a place for another value.
    std::string out;
    out.reserve(form.size());
    for (size_t at = 0; at < form.size(); ++at) {
        if (form[at] == '%' && at + 1 < form.size() && form[at + 1] >= '1' && form[at + 1] <= '9') {
            const size_t index = static_cast<size_t>(form[at + 1] - '1');
            // A place without a value stays as written: with one value, "%2" is copied unchanged.
            if (index < values.size()) {
                out += values[index];
                ++at;
                continue;
            }
        }
        out += form[at];
    }
    return out;
}

} // namespace velmora
