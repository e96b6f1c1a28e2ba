#pragma once

#include <string>

namespace velmora {

// Makes every later sentence of the program's own speak language: "zh_CN" (Simplified Chinese, from the
// catalogue built into the program) or anything else for English, the sentences' own language.
void use_message_language(const std::string& language);

} // namespace velmora
