#include "deck_builder.hpp"
#include "presentation.hpp"
#include "run_walk.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

namespace velmora::pptx {
namespace {

namespace fs = std::filesystem;

// One line of the independent census: column name -> value.
std::map<std::string, std::map<std::string, std::string>> read_census(const std::string& corpus)
{
    std::ifstream in(corpus + "/corpus-counts.tsv");
    std::string line;
    std::getline(in, line);
    std::vector<std::string> columns;
    std::stringstream header(line);
    for (std::string column; std::getline(header, column, '\t');)
        columns.push_back(column);
    std::map<std::string, std::map<std::string, std::string>> census;
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::map<std::string, std::string> row;
        size_t i = 0;
        for (std::string field; std::getline(fields, field, '\t') && i < columns.size(); ++i)
            row[columns[i]] = field;
        census[row["file"]] = row;
    }
    return census;
}

long long number(const std::map<std::string, std::string>& row, const std::string& column)
{
    auto found = row.find(column);
    return found == row.end() || found->second.empty() ? 0 : std::stoll(found->second);
}

long long top_level_shape_count(const presentation& deck)
{
    long long shapes = 0;
    for (const auto& s : slides(deck))
        shapes += static_cast<long long>(top_level_shapes(s).size());
    return shapes;
}

class corpus_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        corpus = velmora::testing::corpus_folder();
        if (corpus.empty())
            GTEST_SKIP() << "the shared corpus (../shared/corpus beside the source tree) is absent";
        output = velmora::testing::make_temp_folder("corpus");
    }
    void TearDown() override
    {
        if (!output.empty())
            fs::remove_all(output);
    }
    std::string corpus;
    std::string output;
};

// Loads, rewrites and saves one presentation of the census, checking it against its census row.
void check_presentation(const fs::directory_entry& entry, const std::string& name,
                        const std::map<std::string, std::string>& row, const std::string& output)
{
    presentation deck = load_presentation(entry.path().string());
    const long long shapes = top_level_shape_count(deck);
    auto texts = velmora::testing::run_texts(deck);
    EXPECT_EQ(static_cast<long long>(slides(deck).size()), number(row, "slides"));
    EXPECT_EQ(shapes, number(row, "top_shapes") + number(row, "alt_content"));
    // The census counts the runs of a wrapped shape's fallback; in poi-stress013 the first choice holds an
    // equation (a14:m) instead of those runs, so its shapes add none.
    const long long choice_runs = name == "pptx/poi-stress013.pptx" ? 0 : number(row, "runs_alt");
    EXPECT_EQ(static_cast<long long>(texts.size()), number(row, "runs_visit") + choice_runs);

    velmora::testing::for_each_run(
        deck, [](const run& r) { set_run_text(r, run_text(r) + "(t)"); },
        [](const text_frame& frame) { set_shrink_on_overflow(frame); });
    const std::string copy = output + "/copy.pptx";
    save_presentation(deck, copy);

    presentation again = load_presentation(copy);
    auto texts_again = velmora::testing::run_texts(again);
    EXPECT_EQ(top_level_shape_count(again), shapes);
    ASSERT_EQ(texts_again.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts_again[i], texts[i] + "(t)");

    // Every entry the pass did not edit keeps its stored bytes.
    std::set<std::string> edited;
    for (const auto& part : deck.slides) {
        if (part->changed)
            edited.insert(part->name);
    }
    const auto before = velmora::testing::stored_entries(entry.path().string());
    const auto after = velmora::testing::stored_entries(copy);
    for (const auto& [part, stored] : after) {
        if (edited.count(part) || part == "[Content_Types].xml" || part.find("_rels/") != std::string::npos)
            continue;
        ASSERT_TRUE(before.count(part)) << part;
        EXPECT_TRUE(before.at(part) == stored) << part << " changed";
    }
}

// Checks every presentation of corpus/pptx that the census lists, naming the file a failure comes from; files the
// census does not know (a copy someone left there) are passed by. Gives the number checked.
size_t check_every_presentation(const std::string& corpus, const std::string& output)
{
    const auto census = read_census(corpus);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(corpus + "/pptx")) {
        const std::string name = "pptx/" + entry.path().filename().u8string();
        const auto row = census.find(name);
        if (row == census.end()) {
            std::cout << "  passed by: " << name << " is not in the corpus census\n";
            continue;
        }
        SCOPED_TRACE(name);
        ++files;
        try {
            check_presentation(entry, name, row->second, output);
        } catch (const std::exception& error) {
            ADD_FAILURE() << name << ": " << error.what();
        }
    }
    return files;
}

TEST_F(corpus_test, every_presentation_loads_rewrites_and_saves_faithfully)
{
    EXPECT_EQ(check_every_presentation(corpus, output), 37u) << "the corpus census lists 37 presentations";
}

TEST_F(corpus_test, a_file_the_census_does_not_know_is_passed_by)
{
    // A corpus of one presentation of the census, and a copy of it under a name the census does not have.
    const std::string small = output + "/small";
    fs::create_directories(small + "/pptx");
    std::ifstream census(corpus + "/corpus-counts.tsv");
    std::string header, line, kept;
    std::getline(census, header);
    while (kept.empty() && std::getline(census, line)) {
        const std::string file = line.substr(0, line.find('\t'));
        if (file.rfind("pptx/", 0) == 0 && fs::exists(corpus + "/" + file) &&
            fs::file_size(corpus + "/" + file) < 200000)
            kept = file;
    }
    ASSERT_FALSE(kept.empty());
    std::ofstream(small + "/corpus-counts.tsv") << header << "\n" << line << "\n";
    for (const std::string& copy : {small + "/" + kept, small + "/pptx/talk_已翻译-译.pptx"}) {
        fs::copy_file(corpus + "/" + kept, fs::u8path(copy));
        // A read-only corpus file gives a read-only copy, which Windows would not let the folder's removal delete.
        fs::permissions(fs::u8path(copy), fs::perms::owner_write, fs::perm_options::add);
    }
    EXPECT_EQ(check_every_presentation(small, output), 1u);
}

TEST_F(corpus_test, every_bad_file_is_refused_with_its_own_message)
{
    std::set<std::string> messages;
    for (const auto& entry : fs::directory_iterator(corpus + "/bad")) {
        const std::string file = entry.path().string();
        SCOPED_TRACE(file);
        try {
            load_presentation(file);
            ADD_FAILURE() << "loaded";
        } catch (const pptx_error& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(file), std::string::npos) << message;
            std::cout << "  " << entry.path().filename().string() << ": " << message.substr(file.size() + 2) << "\n";
            messages.insert(message);
        }
    }
    EXPECT_EQ(messages.size(), 10u);
}

} // namespace
} // namespace velmora::pptx
