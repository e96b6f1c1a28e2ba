/*
 * Pins the contents of the language table: which code a name maps to, how many entries there are,
 * and the order of the source and target name lists. Names go in through language_code, which is
 * expected to throw translation_error for anything that is not an exact key. The tests keep no
 * state of their own between them, so each can run alone.
 */
#include "language_table.hpp"

#include <gtest/gtest.h>

#include <set>

namespace velmora {
namespace {

TEST(language_table, gives_the_codes_of_the_tricky_entries)
{
    // clang-format off
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"自动检测", "auto"}, {"简体中文", "zh-cn"},    {"繁体中文", "zh-tw"},        {"英语", "en"},
        {"javanese", "jw"},   {"hebrew", "he"},        {"filipino", "tl"},           {"hmong", "hmn"},
        {"cebuano", "ceb"},   {"hawaiian", "haw"},     {"haitian creole", "ht"},     {"kurdish (kurmanji)", "ku"},
        {"myanmar (burmese)", "my"}, {"scots gaelic", "gd"}, {"malay", "ms"},       {"malayalam", "ml"},
    };
    // clang-format on
    for (const auto& [name, code] : rows)
        EXPECT_EQ(language_code(name), code) << name;
}

TEST(language_table, has_108_distinct_names_and_codes)
{
    EXPECT_EQ(language_list().size(), 108u);
    std::set<std::string> codes;
    for (const auto& entry : language_list())
        codes.insert(entry.second);
    // A set drops repeats, so two names sharing one code would bring this below 108.
    EXPECT_EQ(codes.size(), 108u);
}

TEST(language_table, lists_names_in_the_drop_down_order)
{
    const auto& source = source_languages();
    const auto& target = target_languages();
    // These sizes are asserted, not just expected, because the iterator arithmetic below would run
    // past the end of a shorter list.
    ASSERT_EQ(source.size(), 108u);
    ASSERT_EQ(target.size(), 107u);
    const std::vector<std::string> source_head = {"自动检测", "英语",     "简体中文", "俄语",
                                                  "德语",     "法语",     "日语",     "阿拉伯语",
                                                  "西班牙语", "意大利语", "繁体中文", "afrikaans"};
    const std::vector<std::string> target_head = {"简体中文", "繁体中文", "英语",     "俄语",     "德语",     "法语",
                                                  "日语",     "阿拉伯语", "西班牙语", "意大利语", "afrikaans"};
    EXPECT_EQ(std::vector<std::string>(source.begin(), source.begin() + 12), source_head);
    EXPECT_EQ(std::vector<std::string>(target.begin(), target.begin() + 11), target_head);
    EXPECT_EQ(source.back(), "zulu");
    EXPECT_EQ(target.back(), "zulu");
    EXPECT_EQ(std::set<std::string>(source.begin(), source.end()).size(), 108u);
    EXPECT_EQ(std::count(target.begin(), target.end(), "自动检测"), 0);
    for (const auto& name : source)
        EXPECT_NO_THROW(language_code(name)) << name;
    // English names in alphabetical order, "malay" before "malayalam".
    EXPECT_TRUE(std::is_sorted(source.begin() + 11, source.end()));
    // The first 11 source names and the first 10 target names are ordered by hand, the difference
    // being the detection entry. Both tails start at "afrikaans" and hold 97 names: 108 - 11 and
    // 107 - 10.
    EXPECT_TRUE(std::equal(source.begin() + 11, source.end(), target.begin() + 10));
}

TEST(language_table, refuses_names_that_are_not_keys)
{
    // Matching is exact: "Javanese" fails on its capital, "hebrew " on its trailing space,
    // "haitian  creole" on its doubled space, and a code such as "zh-cn" is not accepted as a
    // name.
    for (const std::string name :
         {"English", "Javanese", " english", "hebrew ", "haitian  creole", "", "auto", "zh-cn"})
        EXPECT_THROW(language_code(name), translation_error) << "[" << name << "]";
}

} // namespace
} // namespace velmora
