#pragma once

#include <string>

namespace velmora {

// Makes every later sentence of the program's own speak language: "zh_CN" (Simplified Chinese), "zh_TW" or "zh_HK"
// (Traditional Chinese), from the catalogues built into the program, or anything else for English, the sentences'
// own language.
void use_message_language(const std::string& language);

// Keeps Qt's own notes off the console: warnings about its environment are nothing a user of this program can act
// on. Critical ones still reach stderr after "program: "; a fatal one ends the program with one line of ours and
// exit status 1, where Qt would abort. VELMORA_QT_MESSAGES=1 brings them all back.
void quiet_qt_messages(const char* program);

} // namespace velmora
