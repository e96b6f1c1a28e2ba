#include "error_text.hpp"

namespace velmora {

std::string error_text(const std::error_code& error)
{
    return error.message();
}

} // namespace velmora
