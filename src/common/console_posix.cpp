#include "console.hpp"

namespace velmora {

// The streams already carry UTF-8 bytes as written.
void use_utf8_console() {}

} // namespace velmora
