#pragma once

#include <string>

namespace velmora {

// Makes every later sentence of the program's own speak language: "zh_CN" (Simplified Chinese, from the
// catalogue built into the program) or anything else for English, the sentences' own language.
void use_message_language(const std::string& language);

// The language velmora-headless speaks: "zh_CN" when the user's language is Chinese, "en" otherwise. On Windows the
// user's UI language; elsewhere LANGUAGE, LC_ALL, LC_MESSAGES and LANG, the first that is set.
std::string system_message_language();

} // namespace velmora
