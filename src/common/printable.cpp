#include "printable.hpp"
#include "utf8.hpp"

#include <cstdio>

namespace velmora {
namespace {

// Unicode's format characters (category Cf): invisible, yet they reorder the text around them (bidi controls) or
// hide what stands there.
bool is_format_character(uint32_t code)
{
    return code == 0xAD || (code >= 0x600 && code <= 0x605) || code == 0x61C || code == 0x6DD || code == 0x70F ||
           code == 0x890 || code == 0x891 || code == 0x8E2 || code == 0x180E || (code >= 0x200B && code <= 0x200F) ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2060 && code <= 0x2064) ||
           (code >= 0x2066 && code <= 0x206F) || code == 0xFEFF || (code >= 0xFFF9 && code <= 0xFFFB) ||
           code == 0x110BD || code == 0x110CD || (code >= 0x13430 && code <= 0x1343F) ||
           (code >= 0x1BCA0 && code <= 0x1BCA3) || (code >= 0x1D173 && code <= 0x1D17A) || code == 0xE0001 ||
           (code >= 0xE0020 && code <= 0xE007F);
}

} // namespace

std::string printable(const std::string& text, bool keep_line_breaks)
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
        const bool kept = keep_line_breaks && (code == '\n' || code == '\t');
        const bool control = (code < 0x20 && !kept) || (code >= 0x7f && code <= 0x9f);
        if (control) {
            escape(code);
        } else if (is_format_character(code)) {
            char name[16];
            std::snprintf(name, sizeof name, code > 0xFFFF ? "\\U%08x" : "\\u%04x", static_cast<unsigned>(code));
            out += name;
        } else
            out.append(text, at, length);
        at += length;
    }
    return out;
}

} // namespace velmora
