#include "system_settings.hpp"

namespace velmora {

// Elsewhere libcurl's certificate bundle is the system's.
bool use_system_certificate_store()
{
    return false;
}

// Elsewhere the system's proxy is the environment's, which libcurl reads itself.
std::string system_proxy_for(const std::string&)
{
    return {};
}

} // namespace velmora
