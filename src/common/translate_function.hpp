#pragma once

#include <functional>
#include <string>

namespace velmora {

// translate(text, source_code, target_code) gives the translated text, or throws an exception that says why.
using translate_function =
    std::function<std::string(const std::string& text, const std::string& source_code, const std::string& target_code)>;

} // namespace velmora
