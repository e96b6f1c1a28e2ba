#include "run_text_codec.hpp"
#include "utf8.hpp"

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
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

uint32_t escaped_code(std::string_view text, size_t at)
{
    return static_cast<uint32_t>(std::stoul(std::string(text.substr(at + 2, 4)), nullptr, 16));
}

bool is_high_surrogate(uint32_t code)
{
    return code >= 0xD800 && code <= 0xDBFF;
}

bool is_low_surrogate(uint32_t code)
{
    return code >= 0xDC00 && code <= 0xDFFF;
}

void append_escape(std::string& out, uint32_t code)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "_x%04X_", static_cast<unsigned>(code));
    out += buffer;
}

// Whether the escape at text[at] is half of a UTF-16 pair that reading would not join with a following half.
bool is_lone_surrogate_escape(std::string_view text, size_t at)
{
    const uint32_t code = escaped_code(text, at);
    if (is_low_surrogate(code))
        return true;
    return is_high_surrogate(code) && !(escape_at(text, at + 7) && is_low_surrogate(escaped_code(text, at + 7)));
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
            const uint32_t code = escaped_code(stored, at);
            // A UTF-16 pair escaped half by half is the one character it stands for; a lone half is no character
            // and stays as its escape, so the text reads back as it was written.
            if (is_high_surrogate(code) && escape_at(stored, at + 7) &&
                is_low_surrogate(escaped_code(stored, at + 7))) {
                append_utf8(out, 0x10000 + ((code - 0xD800) << 10) + (escaped_code(stored, at + 7) - 0xDC00));
                at += 14;
            } else if (is_high_surrogate(code) || is_low_surrogate(code)) {
                out.append(stored.substr(at, 7));
                at += 7;
            } else {
                append_utf8(out, code);
                at += 7;
            }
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
        if (escape_at(text, at) && is_lone_surrogate_escape(text, at)) {
            // Reading leaves a lone half as its escape: writing it back as it stood keeps the stored text unchanged.
            out.append(text.substr(at, 7));
            at += 7;
            continue;
        }
        if (forbidden || escape_at(text, at))
            append_escape(out, code);
        else
            out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

} // namespace velmora::pptx
