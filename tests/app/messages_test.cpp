// The catalogues built into the programs: every message of the Simplified Chinese catalogue has its Traditional
// forms, found by the program's own source text.
#include "messages.hpp"
#include "sentence.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace velmora {
namespace {

struct message_id
{
    // Carried along because the catalogue lookup takes the context together with the source text.
    std::string context;
    std::string source;
};

std::string unescaped(std::string text)
{
    // The ampersand entity has to come last. With it first, "&amp;lt;" would turn into "&lt;" and
    // then wrongly into "<"; in this order it ends as "&lt;".
    const std::pair<const char*, const char*> entities[] = {
        {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities) {
        // Searching on from at + 1 steps over the character just put in, so "&amp;amp;" yields
        // "&amp;" and is not decoded twice.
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
    std::string context;
    const auto element = [&text](const std::string& tag, size_t at) {
        // The 2 covers the angle brackets of the opening tag: for "name" the content starts 6
        // characters after at.
        const size_t start = at + tag.size() + 2;
        return text.substr(start, text.find("</" + tag + ">", start) - start);
    };
    // A name sets the context for the sources that follow it, until the next name.
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        if (text.compare(at, 6, "<name>") == 0)
            context = element("name", at);
        else if (text.compare(at, 8, "<source>") == 0)
            found.push_back({context, unescaped(element("source", at))});
    }
    return found;
}

TEST(catalogues, every_message_has_its_simplified_and_traditional_forms)
{
    const std::vector<message_id> messages = simplified_messages();
    // An unreadable catalogue yields an empty list, and the loops below would then pass without
    // checking anything.
    ASSERT_GT(messages.size(), 150u);
    for (const char* language : {"zh_CN", "zh_TW", "zh_HK"}) {
        use_message_language(language);
        for (const auto& message : messages) {
            const std::string said = sentence(message.context.c_str(), message.source.c_str());
            EXPECT_NE(said, message.source) << language << ": " << message.context << ": " << message.source;
        }
    }
    // The chosen language outlasts the loop, so it is set back to English for tests that run later
    // in the same process.
    use_message_language("en");
}

} // namespace
} // namespace velmora
