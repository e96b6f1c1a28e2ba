#pragma once

#include "errors.hpp"

#include <map>
#include <string>
#include <vector>

namespace velmora {

// Display name -> the translation service's language code; 108 entries.
const std::map<std::string, std::string>& language_list();

// The 108 names the source drop-down offers, "自动检测" first.
const std::vector<std::string>& source_languages();

// The 107 names the target drop-down offers, "简体中文" first.
const std::vector<std::string>& target_languages();

// The code of a display name; throws translation_error when the name is not a key (no default code).
const std::string& language_code(const std::string& display_name);

} // namespace velmora
