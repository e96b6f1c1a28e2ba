#include "text_engine_host.hpp"
#include "text_engine.hpp"

#include <QGuiApplication>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <memory>

namespace {

#ifndef _WIN32
// fontconfig reports a broken configuration on stderr by itself while Qt reads the fonts; the program says what it
// means for the job in its own words instead.
class stderr_silenced
{
public:
    stderr_silenced() : saved_(dup(2))
    {
        const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && nowhere >= 0)
            dup2(nowhere, 2);
        if (nowhere >= 0)
            close(nowhere);
    }
    ~stderr_silenced()
    {
        if (saved_ >= 0) {
            dup2(saved_, 2);
            close(saved_);
        }
    }
    stderr_silenced(const stderr_silenced&) = delete;
    stderr_silenced& operator=(const stderr_silenced&) = delete;

private:
    int saved_;
};
#endif

int application_argc = 1;
char application_name[] = "velmora-headless";
char* application_argv[] = {application_name, nullptr};
std::unique_ptr<QGuiApplication> application;

} // namespace

extern "C" bool velmora_start_text_engine(velmora::layout::text_measurer* measure)
{
#ifndef _WIN32
    const stderr_silenced quiet;
#endif
    if (!QGuiApplication::instance())
        application = std::make_unique<QGuiApplication>(application_argc, application_argv);
    if (!velmora::has_usable_font())
        return false;
    *measure = velmora::qt_text_measurer();
    return true;
}

extern "C" void velmora_stop_text_engine()
{
    application.reset();
}
