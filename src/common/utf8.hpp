#pragma once

#include <string>

namespace velmora {

// Whether a byte continues a UTF-8 sequence rather than starting a character.
inline bool is_continuation_byte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace velmora
