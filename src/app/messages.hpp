#pragma once

#include <string>

namespace velmora {

// Makes every later sentence of the program's own speak language: "zh_CN" (Simplified Chinese), "zh_TW" or "zh_HK"
// (Traditional Chinese), from the catalogues built into the program, or anything else for English, the sentences'
// own language.
void use_message_language(const std::string& language);

// Keeps Qt's own notes off the console: its warnings and critical messages about its environment (a DPI setting the
// system refuses, an icon handle it cannot read) are nothing a user of this program can act on, and the program
// says in its own words what stops a job. A fatal one ends the program with one line of ours and exit status 1,
// where Qt would abort. VELMORA_QT_MESSAGES=1 brings them all back.
void quiet_qt_messages(const char* program);

} // namespace velmora
