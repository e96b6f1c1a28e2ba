#include "system_proxy.hpp"

namespace velmora {

// Elsewhere the system's proxy is the environment's, which libcurl reads itself.
std::string system_proxy_for(const std::string&)
{
    return {};
}

} // namespace velmora
