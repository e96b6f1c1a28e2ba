#include "messages.hpp"
#include "sentence.hpp"

#include "printable.hpp"

#include <QString>
#include <QTranslator>
#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

namespace velmora {

void use_message_language(const std::string& language)
{
    if (language != "zh_CN" && language != "zh_TW" && language != "zh_HK") {
        use_catalogue(nullptr);
        return;
    }
    auto catalogue = std::make_shared<QTranslator>();
    if (!catalogue->load(QString::fromStdString(":/i18n/velmora_" + language + ".qm"))) {
        use_catalogue(nullptr);
        return;
    }
    use_catalogue([catalogue](const char* context, const char* source) {
        return catalogue->translate(context, source).toStdString();
    });
}

namespace {
const char* qt_message_program = "velmora";
} // namespace

void quiet_qt_messages(const char* program)
{
    qt_message_program = program;
    // A warning made fatal (a user's or a desktop's debugging setting) would end a job halfway, with no copy.
    qunsetenv("QT_FATAL_WARNINGS");
    qunsetenv("QT_FATAL_CRITICALS");
    const char* all = std::getenv("VELMORA_QT_MESSAGES");
    const bool show_all = all && std::strcmp(all, "1") == 0;
    if (show_all)
        return;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        // Qt would abort after a fatal message (its platform plugin missing, say): one line of ours, exit 1.
        if (type == QtFatalMsg) {
            std::cerr << qt_message_program << ": "
                      << sentence(VELMORA_TR("app", "Qt cannot start (%1); reinstall the program"),
                                  {printable(message.toStdString())})
                      << "\n"
                      << std::flush;
            std::_Exit(1);
        }
    });
}

} // namespace velmora
