#include "messages.hpp"
#include "sentence.hpp"

#include <QTranslator>

#include <memory>

namespace velmora {

void use_message_language(const std::string& language)
{
    if (language != "zh_CN") {
        use_catalogue(nullptr);
        return;
    }
    auto catalogue = std::make_shared<QTranslator>();
    if (!catalogue->load(":/i18n/velmora_zh_CN.qm")) {
        use_catalogue(nullptr);
        return;
    }
    use_catalogue([catalogue](const char* context, const char* source) {
        return catalogue->translate(context, source).toStdString();
    });
}

} // namespace velmora
