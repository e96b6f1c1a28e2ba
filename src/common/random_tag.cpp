/*
 * Writes one number drawn from std::random_device as six zero-padded hexadecimal digits, so 0x2f
 * gives "00002f".
 */
#include "random_tag.hpp"

#include <cstdio>
#include <random>

namespace velmora {

std::string random_tag()
{
    std::random_device device;
    std::uniform_int_distribution<unsigned> digits(0, 0xFFFFFF);
    char tag[16];
    std::snprintf(tag, sizeof tag, "%06x", digits(device));
    return tag;
}

} // namespace velmora
