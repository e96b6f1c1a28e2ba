#pragma once

#include <string>

namespace velmora {

// The message catalogue for one language as locales and Windows name it ("zh_TW.UTF-8", "zh-Hant-HK", "en_US",
// "fr"): "zh_CN" (Simplified), "zh_TW" (Traditional, Taiwan), "zh_HK" (Traditional, Hong Kong and Macau) or "en"
// (the sentences' own language); "" when the program has none for it. Only "zh" as a whole language is Chinese.
std::string catalogue_for_language(const std::string& tag);

} // namespace velmora
