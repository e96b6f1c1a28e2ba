// velmora: the desktop program. A console program on purpose: the console carries the progress.
#include "console.hpp"
#include "main_window.hpp"
#include "messages.hpp"
#include "platform.hpp"
#include "sentence.hpp"
#include "text_engine.hpp"
#include "translation_client.hpp"
#include "window_hold.hpp"
#include "wiring.hpp"

#include <QApplication>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <vector>

namespace {

// VELMORA_SERVICE, when set, is the base address of another service that speaks the same protocol (a mirror, or a
// test's fake), as velmora-headless's --service; an address that is none stops the start with the form it expects.
velmora::web_client_options service_options()
{
    velmora::web_client_options options;
    if (const char* service = std::getenv("VELMORA_SERVICE"); service && *service)
        options.base_url = velmora::service_address(service);
    return options;
}

// --help and --version answer on the console without a window. Gives the exit status, or nothing when the window
// is to open.
std::optional<int> answer_arguments(const std::vector<std::string>& args)
{
    const bool help = args.size() == 2 && (args[1] == "-h" || args[1] == "--help");
    const bool version = args.size() == 2 && (args[1] == "-V" || args[1] == "--version");
    if (!help && !version)
        return std::nullopt; // the window reads no other argument
    if (help)
        std::cout << velmora::sentence(VELMORA_TR("app", "usage: velmora [-h | --help | -V | --version]\n"
                                                         "Opens the window that makes a bilingual copy of a "
                                                         "presentation;\nthe console shows its progress. For scripts: "
                                                         "velmora-headless --help\n"));
    else
        std::cout << "velmora " << VELMORA_VERSION << "\n";
    std::cout.flush();
    return std::cout.good() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    velmora::use_utf8_console();
    // The window program speaks Chinese, in its reports as in its labels: Traditional where the user reads it.
    const std::string language = velmora::system_message_language();
    velmora::use_message_language(language == "zh_TW" || language == "zh_HK" ? language : "zh_CN");
    if (const std::optional<int> status = answer_arguments(velmora::utf8_arguments(argc, argv)))
        return *status;
    velmora::mark_running();
    velmora::quiet_qt_messages("velmora");
    if (!velmora::has_display()) {
        std::cerr << "velmora: "
                  << velmora::sentence(VELMORA_TR("app", "no graphical display is available (DISPLAY is not set); "
                                                         "start it from a desktop session"))
                  << "\n";
        return 1;
    }
    // The program reads no arguments: Qt gets none to interpret either.
    int qt_argc = 1;
    QApplication application(qt_argc, argv);
    const auto qt_translations = velmora::install_qt_translations(application);
    try {
        velmora::program_state state;
        velmora::use_system_services(state.job);
        if (velmora::has_usable_font()) {
            const velmora::layout::text_measurer measure = velmora::qt_text_measurer();
            state.job.fit = velmora::layout::fitter_here(measure);
            state.job.table_overrun = [measure](const velmora::layout::table_layout& table) {
                return std::optional<double>(velmora::layout::table_overrun(table, measure));
            };
        } else
            std::cerr << "velmora: " << velmora::no_usable_font_message() << "\n"; // jobs run, with bare autofits
        state.login_name = velmora::system_login_name;
        state.documents_folder = velmora::user_documents_folder;
        velmora::start_up(
            state, std::cout,
            [&state] {
                velmora::use_web_client(state.job, service_options());
                return state.job.translate;
            },
            [] { return velmora::powerpoint::check_powerpoint(velmora::powerpoint::system_automation()); });
        auto main_screen = velmora::create_main_screen(state);
        state.boxes = velmora::qt_dialogs(main_screen.get());
        state.job.show_info = state.boxes.information;
        main_screen->show();
        // The window holds its size whatever asks, and a long job never looks hung to Windows.
        velmora::hold_window_size(*main_screen);
        velmora::keep_windows_from_ghosting();
        return application.exec();
    } catch (const std::exception& error) {
        std::cerr << "velmora: " << velmora::sentence(VELMORA_TR("app", "cannot start: %1"), {error.what()}) << "\n";
        return 1;
    }
}
