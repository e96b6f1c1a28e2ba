#include "text_engine_host.hpp"
#include "text_engine.hpp"

#include <QGuiApplication>

#include <memory>

namespace {

int application_argc = 1;
char application_name[] = "velmora-headless";
char* application_argv[] = {application_name, nullptr};
std::unique_ptr<QGuiApplication> application;

} // namespace

extern "C" void velmora_start_text_engine(velmora::pptx::text_measurer* measure)
{
    if (!QGuiApplication::instance())
        application = std::make_unique<QGuiApplication>(application_argc, application_argv);
    *measure = velmora::qt_text_measurer();
}

extern "C" void velmora_stop_text_engine()
{
    application.reset();
}
