// The catalogues built into the programs: every message of the Simplified Chinese catalogue has its Traditional
// forms, found by the program's own source text.
#include "messages.hpp"
#include "sentence.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

namespace velmora {
namespace {

struct message_id
{
    std::string context;
    std::string source;
};

std::string unescaped(std::string text)
{
    const std::pair<const char*, const char*> entities[] = {
        {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities) {
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::strlen(entity), character);
    }
    return text;
}

std::vector<message_id> simplified_messages()
{
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/translations/velmora_zh_CN.ts", std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    std::vector<message_id> found;
    const std::regex id("<name>([^<]*)</name>|<source>([^<]*)</source>");
    std::string context;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), id); match != std::sregex_iterator(); ++match) {
        if ((*match)[1].matched)
            context = (*match)[1];
        else
            found.push_back({context, unescaped((*match)[2])});
    }
    return found;
}

TEST(catalogues, every_message_has_its_simplified_and_traditional_forms)
{
    const std::vector<message_id> messages = simplified_messages();
    ASSERT_GT(messages.size(), 150u);
    for (const char* language : {"zh_CN", "zh_TW", "zh_HK"}) {
        use_message_language(language);
        for (const auto& message : messages) {
            const std::string said = sentence(message.context.c_str(), message.source.c_str());
            EXPECT_NE(said, message.source) << language << ": " << message.context << ": " << message.source;
        }
    }
    use_message_language("en");
}

} // namespace
} // namespace velmora
