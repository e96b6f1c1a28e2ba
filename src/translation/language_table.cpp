/*
 * Keeps the languages' display names and the translation service's codes in two ordered lists, and
 * derives the drop-down names and the lookup map from them. Each table is built on its first use
 * and kept until the program ends, so the references handed out stay valid. The source names, the
 * target names and the map all take in the English-named list, while the target side spells out
 * its own order of Chinese names. language_code searches only the map, so a name offered by a
 * drop-down must also stand in one of the two lists.
 */
#include "language_table.hpp"
#include "sentence.hpp"

#include <utility>

namespace velmora {
namespace {

// The English-named languages in the order both drop-downs offer them.
const std::vector<std::pair<std::string, std::string>>& english_named()
{
    // clang-format off
    static const std::vector<std::pair<std::string, std::string>> names = {
        {"afrikaans", "af"},  {"albanian", "sq"},   {"amharic", "am"},     {"armenian", "hy"},
        {"azerbaijani", "az"}, {"basque", "eu"},    {"belarusian", "be"},  {"bengali", "bn"},
        {"bosnian", "bs"},    {"bulgarian", "bg"},  {"catalan", "ca"},     {"cebuano", "ceb"},
        {"chichewa", "ny"},   {"corsican", "co"},   {"croatian", "hr"},    {"czech", "cs"},
        {"danish", "da"},     {"dutch", "nl"},      {"esperanto", "eo"},   {"estonian", "et"},
        {"filipino", "tl"},   {"finnish", "fi"},    {"frisian", "fy"},     {"galician", "gl"},
        {"georgian", "ka"},   {"greek", "el"},      {"gujarati", "gu"},    {"haitian creole", "ht"}, // untranslated: names
        {"hausa", "ha"},      {"hawaiian", "haw"},  {"hebrew", "he"},      {"hindi", "hi"},
        {"hmong", "hmn"},     {"hungarian", "hu"},  {"icelandic", "is"},   {"igbo", "ig"},
        {"indonesian", "id"}, {"irish", "ga"},      {"javanese", "jw"},    {"kannada", "kn"},
        {"kazakh", "kk"},     {"khmer", "km"},      {"korean", "ko"},      {"kurdish (kurmanji)", "ku"},
        {"kyrgyz", "ky"},     {"lao", "lo"},        {"latin", "la"},       {"latvian", "lv"},
        {"lithuanian", "lt"}, {"luxembourgish", "lb"}, {"macedonian", "mk"}, {"malagasy", "mg"},
        {"malay", "ms"},      {"malayalam", "ml"},  {"maltese", "mt"},     {"maori", "mi"},
        {"marathi", "mr"},    {"mongolian", "mn"},  {"myanmar (burmese)", "my"}, {"nepali", "ne"},
        {"norwegian", "no"},  {"odia", "or"},       {"pashto", "ps"},      {"persian", "fa"},
        {"polish", "pl"},     {"portuguese", "pt"}, {"punjabi", "pa"},     {"romanian", "ro"},
        {"samoan", "sm"},     {"scots gaelic", "gd"}, {"serbian", "sr"},   {"sesotho", "st"}, // untranslated: names
        {"shona", "sn"},      {"sindhi", "sd"},     {"sinhala", "si"},     {"slovak", "sk"},
        {"slovenian", "sl"},  {"somali", "so"},     {"sundanese", "su"},   {"swahili", "sw"},
        {"swedish", "sv"},    {"tajik", "tg"},      {"tamil", "ta"},       {"telugu", "te"},
        {"thai", "th"},       {"turkish", "tr"},    {"turkmen", "tk"},     {"ukrainian", "uk"},
        {"urdu", "ur"},       {"uyghur", "ug"},     {"uzbek", "uz"},       {"vietnamese", "vi"},
        {"welsh", "cy"},      {"xhosa", "xh"},      {"yiddish", "yi"},     {"yoruba", "yo"},
        {"zulu", "zu"},
    };
    // clang-format on
    return names;
}

// The Chinese-named languages in the source drop-down's order, "auto" first. A language added here
// reaches the source names and the map, but the target names only when target_languages lists it
// too.
const std::vector<std::pair<std::string, std::string>>& chinese_named()
{
    static const std::vector<std::pair<std::string, std::string>> names = {
        {"自动检测", "auto"}, {"英语", "en"},     {"简体中文", "zh-cn"}, {"俄语", "ru"},
        {"德语", "de"},       {"法语", "fr"},     {"日语", "ja"},        {"阿拉伯语", "ar"},
        {"西班牙语", "es"},   {"意大利语", "it"}, {"繁体中文", "zh-tw"},
    };
    return names;
}

// Takes the list by value, so the English names are appended to the function's own copy and the
// caller's list stays as it was.
std::vector<std::string> with_english_names(std::vector<std::string> names)
{
    for (const auto& entry : english_named())
        names.push_back(entry.first);
    return names;
}

} // namespace

const std::map<std::string, std::string>& language_list()
{
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> t;
        // insert leaves an existing key alone, so on a duplicate name the Chinese-named entry
        // would win. The 11 and 97 names are all distinct, which gives the map 108 entries.
        for (const auto& entry : chinese_named())
            t.insert(entry);
        for (const auto& entry : english_named())
            t.insert(entry);
        return t;
    }();
    return table;
}

const std::vector<std::string>& source_languages()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> chinese;
        for (const auto& entry : chinese_named())
            chinese.push_back(entry.first);
        return with_english_names(chinese);
    }();
    return names;
}

const std::vector<std::string>& target_languages()
{
    // These must match the names in chinese_named byte for byte, or language_code throws when one
    // is chosen. "自动检测" is not among them, so there are 10 + 97 = 107 names.
    static const std::vector<std::string> names = with_english_names(
        {"简体中文", "繁体中文", "英语", "俄语", "德语", "法语", "日语", "阿拉伯语", "西班牙语", "意大利语"});
    return names;
}

// The match is exact, case and blanks included: "hebrew" gives "he" while "Hebrew" throws. The
// reference points into the static map.
const std::string& language_code(const std::string& display_name)
{
    const auto& table = language_list();
    auto found = table.find(display_name);
    if (found == table.end())
        throw translation_error(sentence(
            VELMORA_TR("job", "unknown language name \"%1\": it is not in the language table"), {display_name}));
    return found->second;
}

} // namespace velmora
