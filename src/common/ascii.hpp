#pragma once

#include <string>

namespace velmora {

// Lower-cases A-Z only: names in package parts and HTTP headers compare without case in ASCII, and other bytes
// (UTF-8 names) stay as they are, whatever the locale.
inline std::string lower_ascii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

} // namespace velmora
