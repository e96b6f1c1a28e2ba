#pragma once

#include <functional>
#include <string>
#include <vector>

// Marks a sentence of the program's own for the message catalogue (lupdate reads it as QT_TRANSLATE_NOOP):
// sentence(VELMORA_TR("pptx", "cannot open %1"), {name}).
#define VELMORA_TR(context, source) context, source

namespace velmora {

// The sentence in the language the program chose (English, the source, when it chose none), with %1, %2, ...
// replaced by the values in order. Values are not translated: names, numbers, and the words of a library or of the
// system, which come in their own language.
std::string sentence(const char* context, const char* source, const std::vector<std::string>& values = {});

// Chooses the language of every later sentence: translate gives a source sentence's form in that language, or ""
// when it has none. The programs call it once, at start-up; nothing else does.
void use_catalogue(std::function<std::string(const char* context, const char* source)> translate);

} // namespace velmora
