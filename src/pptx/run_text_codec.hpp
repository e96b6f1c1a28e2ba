#pragma once

#include <string>
#include <string_view>

namespace velmora::pptx {

// Office writes characters that XML cannot hold as _xHHHH_; reading turns them back into characters.
std::string decode_run_text(std::string_view stored);

// Gives text that XML 1.0 can hold: forbidden characters, invalid UTF-8 bytes and a literal "_xHHHH_"
// become _xHHHH_ escapes, so nothing is lost and the part stays well-formed.
std::string encode_run_text(std::string_view text);

} // namespace velmora::pptx
