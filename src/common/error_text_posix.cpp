#include "error_text.hpp"

#include <cerrno>

namespace velmora {

std::string error_text(const std::error_code& error)
{
    return error.message();
}

std::error_code last_file_error()
{
    return std::error_code(errno, std::system_category());
}

// Files are not locked against other programs here.
bool is_held_by_another_program(const std::error_code&)
{
    return false;
}

} // namespace velmora
