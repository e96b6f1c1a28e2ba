// Runs the real automation layer against whatever answers to "PowerPoint.Application" in this Wine prefix.
//   com_scenarios detect               prints check_pow=0 or check_pow=1
//   com_scenarios convert LEGACY-PATH  converts, then prints the job path and the copy's path
#include "powerpoint.hpp"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* wide)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(bytes > 0 ? bytes - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), bytes, nullptr, nullptr);
    return text;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    using namespace velmora::powerpoint;
    const std::string scenario = argc > 1 ? utf8(argv[1]) : "";
    try {
        if (scenario == "detect") {
            std::printf("check_pow=%d\n", check_powerpoint(system_automation()) ? 1 : 0);
            return 0;
        }
        if (scenario == "convert" && argc > 2) {
            conversion done = convert_with_powerpoint(system_automation(), utf8(argv[2]));
            std::printf("job_path=%s\nload_path=%s\n", done.job_path.c_str(), done.load_path.c_str());
            std::fflush(stdout);
            return 0;
        }
    } catch (const powerpoint_error& error) {
        std::printf("error=%s\n", error.what());
        return 1;
    }
    std::printf("usage: com_scenarios detect | convert LEGACY-PATH\n");
    return 2;
}
