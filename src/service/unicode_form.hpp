#pragma once

#include <string>

namespace velmora {

// The text in Unicode's composed form (NFC), so that "é" as one character and as "e" plus an accent compare
// equal; the text as it is when it is not valid UTF-8.
std::string composed_form(const std::string& utf8);

} // namespace velmora
