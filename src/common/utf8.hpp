#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// Whether a byte continues a UTF-8 sequence rather than starting a character.
inline bool is_continuation_byte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at text[at], with its code point in *code; 0 when the bytes there are not
// one (a stray continuation byte, a cut or overlong sequence, a surrogate, beyond U+10FFFF).
size_t utf8_sequence(std::string_view text, size_t at, uint32_t* code);

} // namespace velmora
