#include "printable.hpp"
#include "utf8.hpp"

#include <cstdio>

namespace velmora {

std::string printable(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const auto escape = [&out](uint32_t value) {
        char code[8];
        std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned>(value));
        out += code;
    };
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        const size_t length = utf8_sequence(text, at, &code);
        if (length == 0) {
            // Not UTF-8: a terminal may read a lone byte such as 0x9b as a control sequence introducer.
            escape(static_cast<unsigned char>(text[at++]));
            continue;
        }
        const bool control = (code < 0x20 && code != '\n' && code != '\t') || (code >= 0x7f && code <= 0x9f);
        if (control)
            escape(code);
        else
            out.append(text, at, length);
        at += length;
    }
    return out;
}

} // namespace velmora
