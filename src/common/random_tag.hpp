#pragma once

#include <string>

namespace velmora {

// Six random hexadecimal digits ("1a2b3c"): names of our temporary files that do not collide with the user's.
std::string random_tag();

} // namespace velmora
