#include "run_text_codec.hpp"

#include <cstdint>
#include <cstdio>

namespace velmora::pptx {
namespace {

bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether text holds an escape "_xHHHH_" at position at.
bool escape_at(std::string_view text, size_t at)
{
    if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
        return false;
    return is_hex(text[at + 2]) && is_hex(text[at + 3]) && is_hex(text[at + 4]) && is_hex(text[at + 5]);
}

void append_utf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void append_escape(std::string& out, uint32_t code)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "_x%04X_", static_cast<unsigned>(code));
    out += buffer;
}

// Length of the valid UTF-8 sequence at text[at], or 0 when the bytes there are not one.
size_t utf8_sequence(std::string_view text, size_t at, uint32_t* code)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    uint32_t value = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    static const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return length;
}

} // namespace

std::string decode_run_text(std::string_view stored)
{
    if (stored.find("_x") == std::string_view::npos)
        return std::string(stored);
    std::string out;
    out.reserve(stored.size());
    for (size_t at = 0; at < stored.size();) {
        if (escape_at(stored, at)) {
            uint32_t code = static_cast<uint32_t>(std::stoul(std::string(stored.substr(at + 2, 4)), nullptr, 16));
            append_utf8(out, code);
            at += 7;
        } else {
            out += stored[at++];
        }
    }
    return out;
}

std::string encode_run_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        size_t length = utf8_sequence(text, at, &code);
        if (length == 0) {
            append_escape(out, static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        bool forbidden =
            (code < 0x20 && code != '\t' && code != '\n') || code == '\r' || code == 0xFFFE || code == 0xFFFF;
        if (forbidden || escape_at(text, at))
            append_escape(out, code);
        else
            out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

} // namespace velmora::pptx
