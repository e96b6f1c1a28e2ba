/*
 * Checks loading, editing and saving of .pptx packages against files built on the spot in a
 * temporary folder. A typical test assembles parts in memory, lets a lambda or loop spoil or
 * rename some of them, writes them as a zip, loads the result and compares texts, saved XML or
 * error messages. Edits go from slide to shape to text frame to run, and are judged by reading the
 * saved copy back, not just by looking at the tree in memory. Refusals pass through helpers that
 * turn a thrown pptx_error into its message, so one table of cases can cover many kinds of input.
 * The tests from the named-pipe case onward need POSIX calls and are left out on Windows.
 */
#include "deck_builder.hpp"
#include "ending_guard.hpp"
#include "presentation.hpp"
#include "run_walk.hpp"
#include "temp_folder_test.hpp"
#include "temporary_file.hpp"
#include "xml_memory.hpp"
#include "xml_names.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#ifndef _WIN32
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace velmora::pptx {
namespace {

namespace fs = std::filesystem;
using testing::read_zip;
using testing::run_xml;
using testing::slide_xml;
using testing::text_box;

// Adds nothing to its base. It exists to give the tests below their suite name, and the path() and
// folder they use are inherited.
class package_test : public velmora::testing::temp_folder_test
{
};

std::vector<std::string> texts_of(const presentation& deck)
{
    return velmora::testing::run_texts(deck);
}

// The message of the pptx_error that step throws, or what it says when it succeeds.
std::string error_of(const std::function<void()>& step, const std::string& success)
{
    // Catches pptx_error alone, so any other exception type leaves this helper and fails the test
    // instead of passing for a refusal.
    try {
        step();
    } catch (const pptx_error& error) {
        // The return type copies the text into a string, because the pointer from what() would
        // dangle once the exception is destroyed.
        return error.what();
    }
    // The caller picks this text so that it cannot be mistaken for an error. A search for an
    // expected phrase then fails and prints, for example, "loaded".
    return success;
}

// Loads for the sake of the failure alone; a presentation that does load is dropped at once.
std::string load_error(const std::string& file)
{
    return error_of([&] { load_presentation(file); }, "loaded");
}

TEST_F(package_test, refuses_what_is_no_presentation_with_a_message_that_says_what_it_is)
{
    // A file header followed by 100 zero bytes, 108 bytes in all. The locked and old rows append a
    // UTF-16 name to it, and that name is the sole difference between the two files.
    const std::string ole = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(100, '\0');
    // Puts a zero byte after each character, which is UTF-16LE as long as the input is ASCII: "Po"
    // becomes P, 0, o, 0. The zero is added as a char, since adding it as a string literal would
    // append nothing.
    auto utf16 = [](const std::string& ascii) {
        std::string wide;
        for (char c : ascii)
            wide += std::string(1, c) + '\0';
        return wide;
    };
    // The smallest package that leads to a Word main part: a root relationship and its target. It
    // has no [Content_Types].xml, so the Word message must be reached without one.
    auto word_parts = [] {
        return std::vector<std::pair<std::string, std::string>>{
            {"_rels/.rels",
             R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
             R"(<Relationship Id="r" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)"},
            {"word/document.xml",
             R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"/>)"}};
    };
    // A deck without slides whose main part is swapped for one in another namespace. The names and
    // relationships stay as the builder made them, so the namespace of the root element is what
    // gives the file away.
    auto strict_parts = velmora::testing::deck_parts({});
    for (auto& [name, content] : strict_parts) {
        // The loop binds by reference, so this assignment changes the part inside the vector.
        if (name == "ppt/presentation.xml")
            content = R"(<p:presentation xmlns:p="http://purl.oclc.org/ooxml/presentationml/main"/>)";
    }
    // The shape is opened and not closed, so the end tags that follow it in the slide no longer
    // match.
    auto malformed = velmora::testing::deck_parts({slide_xml("<p:sp>")});
    auto nameless_override = velmora::testing::deck_parts({slide_xml("")});
    for (auto& [name, content] : nameless_override) {
        // Inserts just before the closing tag, which keeps the XML well-formed. The entry is wrong
        // in its meaning alone: it has a content type but no PartName.
        if (name == "[Content_Types].xml")
            content.insert(content.rfind("</Types>"), R"(<Override ContentType="application/xml"/>)");
    }

    // One kind of unusable file. The row makes the file itself, so a case can also be the absence
    // of a file.
    struct case_row
    {
        // File name inside the temporary folder, also used to label a failure.
        const char* name;
        // Receives the full path and writes the file there. It does nothing for the missing file.
        std::function<void(const std::string&)> make;
        // A part of the message, not the whole of it, so the wording around it may change freely.
        const char* expected;
    };
    // The streams here are temporaries that close at the end of their statement, so the file is
    // complete before it is loaded.
    const std::vector<case_row> rows = {
        {"missing.pptx", [](const std::string&) {}, "does not exist"},
        {"empty.pptx", [](const std::string& p) { std::ofstream(p).close(); }, "is empty (0 bytes)"},
        {"text.pptx", [](const std::string& p) { std::ofstream(p) << "hello, not a zip"; }, "not a zip package"},
        {"truncated.pptx",
         [](const std::string& p) {
             // A good deck is cut in half. The zip directory sits at the end and is lost, while
             // the start still looks like a zip, so the answer must be "is damaged" and not "not a
             // zip package".
             velmora::testing::write_deck(p, {slide_xml("")});
             fs::resize_file(p, fs::file_size(p) / 2);
         },
         "is damaged"},
        {"locked.pptx", [&](const std::string& p) { std::ofstream(p) << ole + utf16("EncryptedPackage"); },
         "password-protected"},
        {"old.pptx", [&](const std::string& p) { std::ofstream(p) << ole + utf16("PowerPoint Document"); },
         "legacy PowerPoint 97-2003 presentation"},
        {"doc.pptx", [&](const std::string& p) { velmora::testing::write_zip(p, word_parts()); }, "is a Word document"},
        {"nomain.pptx",
         [](const std::string& p) {
             // A readable zip without _rels/.rels, so there is nothing to lead to a main part.
             velmora::testing::write_zip(p, {{"a.xml", "<a/>"}});
         },
         "no package relationships"},
        {"strict.pptx", [&](const std::string& p) { velmora::testing::write_zip(p, strict_parts); }, "Strict Open XML"},
        {"malformed.pptx", [&](const std::string& p) { velmora::testing::write_zip(p, malformed); },
         "/ppt/slides/slide1.xml is not well-formed XML"},
        // The save could not place such an entry: refused before any request, as PowerPoint refuses it.
        {"nameless.pptx", [&](const std::string& p) { velmora::testing::write_zip(p, nameless_override); },
         "is damaged: its [Content_Types].xml has an Override without a part name"},
    };
    for (const auto& row : rows) {
        const std::string file = path(row.name);
        row.make(file);
        const std::string message = load_error(file);
        EXPECT_NE(message.find(row.expected), std::string::npos) << row.name << ": " << message;
        // The message must also carry the full path, so that the user can tell which file was
        // refused.
        EXPECT_NE(message.find(file), std::string::npos) << row.name << " names the file: " << message;
    }
}

// Many slides share one damaged layout: it is parsed once, reported once, and costs its frames their fit alone.
TEST_F(package_test, a_damaged_layout_shared_by_every_slide_is_parsed_and_reported_once)
{
    const int count = 200;
    // Parentheses matter here: they ask for 200 copies of one slide, not for a list of two
    // elements.
    std::vector<std::string> slides(count, slide_xml(text_box("<a:p>" + run_xml("x") + "</a:p>")));
    auto parts = testing::deck_parts(slides);
    // The same text serves each slide because the target is relative: from ppt/slides,
    // "../slideLayouts/slideLayout1.xml" leads to ppt/slideLayouts/slideLayout1.xml.
    const std::string relationship =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship )"
        R"(Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout" )"
        R"(Target="../slideLayouts/slideLayout1.xml"/></Relationships>)";
    // Slide parts are numbered from 1, so the loop runs from 1 to 200 to match their names.
    for (int i = 1; i <= count; ++i)
        parts.emplace_back("ppt/slides/_rels/slide" + std::to_string(i) + ".xml.rels", relationship);
    // 20 MB that breaks off at the end: each parse reads all of it before it fails.
    std::string layout = R"(<p:sldLayout xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main">)";
    // The repeated piece is 28 bytes long, so this takes about 714,000 rounds. Such regular text
    // compresses well, which keeps the written file small.
    while (layout.size() < 20'000'000)
        layout += "<p:cSld><p:spTree/></p:cSld>";
    parts.emplace_back("ppt/slideLayouts/slideLayout1.xml", layout + "<unclosed>");
    testing::write_zip(path("shared.pptx"), parts);

    const auto started = std::chrono::steady_clock::now();
    const presentation deck = open_presentation(path("shared.pptx"));
    // Parsing the layout for each of the 200 slides would mean reading about 4 GB of XML, far
    // beyond this limit, while one parse of 20 MB fits well within it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "parsed once, not per slide";
    // Stops the test here if the count is wrong, because notes[0] is read next and would be out of
    // range when the list is empty.
    ASSERT_EQ(deck.notes.size(), 1u);
    EXPECT_NE(deck.notes[0].find("is damaged: the part /ppt/slideLayouts/slideLayout1.xml is not well-formed XML"),
              std::string::npos)
        << deck.notes[0];
    // The damaged layout must not cost the deck a slide; the damage shows up as a note and not as
    // an exception.
    EXPECT_EQ(deck.slides.size(), static_cast<size_t>(count));
}

TEST_F(package_test, refuses_an_archive_that_declares_absurd_sizes_before_inflating_it)
{
    const std::string file = path("bomb.pptx");
    velmora::testing::write_deck(file, {slide_xml("")});
    std::string bytes = velmora::testing::read_file(file);
    // Declare 4 GiB uncompressed for the first central-directory entry.
    const size_t central = bytes.find("PK\x01\x02");
    // A position of npos would make the replace below throw, so the test ends here with a clear
    // message instead.
    ASSERT_NE(central, std::string::npos);
    std::string size_bomb = bytes;
    // The uncompressed size stands 24 bytes into a central-directory entry, as four little-endian
    // bytes. The new value is 0xFFFFFFF0, 16 bytes short of 4 GiB; 0xFFFFFFFF would instead mean
    // that the size is kept in a Zip64 field.
    size_bomb.replace(central + 24, 4, "\xF0\xFF\xFF\xFF");
    // Binary mode keeps newline bytes in the zip as they are, and the temporary stream is closed
    // before the load reads the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << size_bomb;
    EXPECT_NE(load_error(file).find("declares an uncompressed size its compressed bytes cannot hold"),
              std::string::npos)
        << load_error(file);
    // Found by fuzzing: an entry claiming 3.5 GB of compressed bytes in a 48 KB file made the reader allocate them.
    const std::string lie = VELMORA_SOURCE_DIR "/tests/pptx/data/fuzz-oversized-compressed-size.pptx";
    // The sample's path is joined by literal concatenation, so VELMORA_SOURCE_DIR must be defined
    // as a string literal and the source tree must be present when the test runs.
    EXPECT_NE(load_error(lie).find("claims more compressed bytes than the file holds"), std::string::npos)
        << load_error(lie);
}

TEST_F(package_test, walks_slides_in_list_order_and_only_top_level_shapes)
{
    // The second slide mixes the kinds of children a shape tree can have. Text inside the group
    // and in the Fallback branch must not turn up later, while the text box in the Choice branch
    // counts as if it stood directly in the tree.
    auto parts = velmora::testing::deck_parts(
        {slide_xml(text_box("<a:p>" + run_xml("first") + "</a:p>")),
         slide_xml(text_box("<a:p>" + run_xml("second") + "</a:p>") + R"(<p:grpSp><p:nvGrpSpPr/><p:grpSpPr/>)" +
                   text_box("<a:p>" + run_xml("grouped") + "</a:p>") + "</p:grpSp>" +
                   R"(<mc:AlternateContent><mc:Choice Requires="p14">)" +
                   text_box("<a:p>" + run_xml("choice") + "</a:p>") + "</mc:Choice><mc:Fallback>" +
                   text_box("<a:p>" + run_xml("fallback") + "</a:p>") +
                   "</mc:Fallback></mc:AlternateContent><p:cxnSp/><p:pic/>")});
    // The slide list names slide 2 first; its relationship uses an absolute target.
    for (auto& [name, content] : parts) {
        if (name == "ppt/presentation.xml") {
            // Swaps the two ids by way of a third name. Changing rId1 straight to rId2 would leave
            // two of them, and the next search would hit the wrong one. "rId1 rId2" goes through
            // "rIdX rId2" and "rIdX rId1" to "rId2 rId1".
            content.replace(content.find("rId1"), 4, "rIdX");
            content.replace(content.find("rId2"), 4, "rId1");
            content.replace(content.find("rIdX"), 4, "rId2");
        }
        // The 17 characters replaced are exactly "slides/slide2.xml". The leading slash of the new
        // target makes it count from the package root instead of from ppt.
        if (name == "ppt/_rels/presentation.xml.rels")
            content.replace(content.find("slides/slide2.xml"), 17, "/ppt/slides/slide2.xml");
    }
    velmora::testing::write_zip(path("order.pptx"), parts);
    presentation deck = load_presentation(path("order.pptx"));
    auto all = slides(deck);
    // The lines below index both slides, so a wrong count has to end the test here.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(top_level_shapes(all[0]).size(), 5u); // text box, group, choice's text box, connector, picture
    EXPECT_EQ(top_level_shapes(all[1]).size(), 1u);
    // Slide 2 comes first because the list says so, whatever the part names suggest. "grouped" and
    // "fallback" are missing because the walk neither enters groups nor takes the Fallback branch.
    EXPECT_EQ(texts_of(deck), (std::vector<std::string>{"second", "choice", "first"}));
}

TEST_F(package_test, matches_elements_by_namespace_not_by_prefix)
{
    // DrawingML appears here once as a default namespace and once under the prefix d, while the
    // usual prefix a is bound to a foreign namespace. Code that compared the literal name "a:p"
    // would find the wrong paragraph and miss the right one.
    const std::string slide =
        R"(<?xml version="1.0" encoding="UTF-8"?><pml:sld xmlns:pml="http://schemas.openxmlformats.org/presentationml/2006/main">)"
        R"(<pml:cSld><pml:spTree><pml:sp><pml:txBody><bodyPr xmlns="http://schemas.openxmlformats.org/drawingml/2006/main"/>)"
        R"(<d:p xmlns:d="http://schemas.openxmlformats.org/drawingml/2006/main"><d:r><d:t>odd prefixes</d:t></d:r></d:p>)"
        R"(<a:p xmlns:a="urn:not-drawingml"><a:r><a:t>foreign</a:t></a:r></a:p>)"
        R"(</pml:txBody></pml:sp></pml:spTree></pml:cSld></pml:sld>)";
    velmora::testing::write_zip(path("ns.pptx"), velmora::testing::deck_parts({slide}));
    presentation deck = load_presentation(path("ns.pptx"));
    EXPECT_EQ(texts_of(deck), (std::vector<std::string>{"odd prefixes"}));
    auto frame = shape_text_frame(top_level_shapes(slides(deck)[0])[0]);
    set_shrink_on_overflow(*frame);
    save_presentation(deck, path("ns-out.pptx"));
    // Copied out of the map, because read_zip returns a temporary that is gone at the end of the
    // statement.
    const std::string saved = read_zip(path("ns-out.pptx"))["ppt/slides/slide1.xml"];
    // The new element has no prefix, since at this spot the default namespace is the one that
    // means DrawingML. Writing a:normAutofit would use a prefix that is not declared here.
    EXPECT_NE(
        saved.find(R"(<bodyPr xmlns="http://schemas.openxmlformats.org/drawingml/2006/main"><normAutofit/></bodyPr>)"),
        std::string::npos)
        << saved;
}

TEST_F(package_test, runs_are_the_text_runs_only_and_tables_give_cells_row_by_row)
{
    // Between the two runs stand a line break and a slide-number field. The field holds text of
    // its own, "7", which must not be reported as a run.
    const std::string paragraph = "<a:p><a:pPr/>" + run_xml("a") + "<a:br/>" +
                                  R"(<a:fld id="{1}" type="slidenum"><a:t>7</a:t></a:fld>)" + run_xml(" ") +
                                  "<a:endParaRPr/></a:p>";
    velmora::testing::write_deck(
        path("t.pptx"), {slide_xml(text_box(paragraph) +
                                   velmora::testing::table_frame({{"<a:p>" + run_xml("r1c1") + "</a:p>", "<a:p/>"},
                                                                  {"<a:p>" + run_xml("r2c1") + "</a:p>",
                                                                   "<a:p>" + run_xml("r2c2") + "</a:p>"}}))});
    presentation deck = load_presentation(path("t.pptx"));
    auto shapes = top_level_shapes(slides(deck)[0]);
    // Both shapes are indexed below, so the count must hold before going on.
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_FALSE(holds_table(shapes[0]));
    EXPECT_TRUE(holds_table(shapes[1]));
    // A table shape has no text frame of its own; its text is reached through table_cells.
    EXPECT_FALSE(shape_text_frame(shapes[1]));
    // The empty cell is counted among the four although it gives no text, so cells and texts do
    // not match one to one: four cells, three texts.
    EXPECT_EQ(table_cells(shapes[1]).size(), 4u);
    // A run that is one blank survives parsing.
    EXPECT_EQ(texts_of(deck), (std::vector<std::string>{"a", " ", "r1c1", "r2c1", "r2c2"}));
}

TEST_F(package_test, rewritten_runs_keep_their_properties_and_the_rest_of_the_package_stays_as_loaded)
{
    // Run properties with both attributes and a nested element, so that the search below notices
    // if either is dropped or reordered.
    const std::string bold =
        R"(<a:rPr lang="en-US" b="1"><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></a:rPr>)";
    auto parts = velmora::testing::deck_parts(
        {slide_xml(text_box("<a:p>" + run_xml("Hello ", bold) + "</a:p>")), slide_xml(text_box("<a:p/>"))});
    // A part that no relationship added here refers to, with spaces that rewriting the XML could
    // change. It has to travel through load and save untouched.
    parts.emplace_back("ppt/notesSlides/notesSlide1.xml", "<keep>  me </keep>");
    velmora::testing::write_zip(path("in.pptx"), parts);
    presentation deck = load_presentation(path("in.pptx"));
    auto frame = *shape_text_frame(top_level_shapes(slides(deck)[0])[0]);
    // The node is edited inside the deck, so the save below sees the change without anything being
    // handed back.
    set_run_text(runs(frame, paragraphs(frame)[0])[0], "Hello (Bonjour & <salut>)");
    save_presentation(deck, path("out.pptx"));

    // The comparison is between entries as stored in the two zips, which is stricter than
    // comparing their parsed content.
    const auto before = velmora::testing::stored_entries(path("in.pptx"));
    const auto after = velmora::testing::stored_entries(path("out.pptx"));
    EXPECT_EQ(velmora::testing::zip_names(path("in.pptx")), velmora::testing::zip_names(path("out.pptx")));
    for (const auto& [name, stored] : before) {
        // Just the edited slide may differ. Slide 2 was loaded too, but it was not edited and must
        // come out the same as it went in.
        if (name != "ppt/slides/slide1.xml") {
            // Comparing inside EXPECT_TRUE keeps the stored data out of a failure report, which
            // names the part instead. The at() call throws if the saved file lacks the part.
            EXPECT_TRUE(stored == after.at(name)) << name << " changed";
        }
    }
    const std::string slide = read_zip(path("out.pptx"))["ppt/slides/slide1.xml"];
    // rfind with position 0 can match at the very start and nowhere else, so this checks that the
    // slide begins with the XML declaration.
    EXPECT_EQ(slide.rfind(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)", 0), 0u) << slide;
    // The properties stay in front of the text, and &, < and > are written as entities.
    EXPECT_NE(slide.find("<a:r>" + bold + "<a:t>Hello (Bonjour &amp; &lt;salut&gt;)</a:t></a:r>"), std::string::npos)
        << slide;
    presentation again = load_presentation(path("out.pptx"));
    EXPECT_EQ(texts_of(again), (std::vector<std::string>{"Hello (Bonjour & <salut>)"}));
}

TEST_F(package_test, text_that_xml_cannot_hold_is_escaped_and_reads_back_unchanged)
{
    velmora::testing::write_deck(path("in.pptx"), {slide_xml(text_box("<a:p>" + run_xml("x") + "</a:p>"))});
    presentation deck = load_presentation(path("in.pptx"));
    auto frame = *shape_text_frame(top_level_shapes(slides(deck)[0])[0]);
    // Gathers control characters, a carriage return, text that already looks like an escape, the
    // non-character U+FFFF, a stray byte that is not valid UTF-8, and characters XML can hold as
    // they are. The escapes end in spaces because a hex escape would otherwise swallow following
    // hex digits.
    const std::string nasty = std::string("a\x01 b\x0B c\r _x0041_ \xEF\xBF\xBF bad\xC3 tab\tline\n") + "😀";
    set_run_text(runs(frame, paragraphs(frame)[0])[0], nasty);
    save_presentation(deck, path("out.pptx"));
    const std::string slide = read_zip(path("out.pptx"))["ppt/slides/slide1.xml"];
    // The literal "_x0041_" gets its first underscore written as _x005F_; stored as it was, it
    // would read back as "A". Tab and newline are legal in XML and stay unescaped.
    EXPECT_NE(slide.find("a_x0001_ b_x000B_ c_x000D_ _x005F_x0041_ _xFFFF_ bad_x00C3_ tab\tline\n"), std::string::npos)
        << slide;
    presentation again = load_presentation(path("out.pptx"));
    const std::string read_back = texts_of(again).at(0);
    // The first 21 bytes reach up to the blank after U+FFFF. The comparison stops before the stray
    // byte 0xC3, which is stored as an escape for a character and so is not claimed to return as
    // that single byte.
    EXPECT_EQ(read_back.substr(0, 21), nasty.substr(0, 21));
    // The emoji takes four bytes in UTF-8, so this looks at the last character of the text.
    EXPECT_EQ(read_back.substr(read_back.size() - 4), "😀");
}

TEST_F(package_test, shrink_on_overflow_takes_the_autofit_place_in_the_body_properties)
{
    struct case_row
    {
        std::string body_properties;
        std::string expected;
    };
    // The schema fixes the order of the children: the autofit choice follows prstTxWarp and
    // precedes scene3d, sp3d and extLst. The rows check that another autofit is replaced, that an
    // existing normAutofit keeps its fontScale, and that absent body properties are created as the
    // first child of the text body.
    const std::vector<case_row> rows = {
        {"<a:bodyPr/>", "<a:bodyPr><a:normAutofit/></a:bodyPr>"},
        {R"(<a:bodyPr wrap="none"><a:spAutoFit/></a:bodyPr>)", R"(<a:bodyPr wrap="none"><a:normAutofit/></a:bodyPr>)"},
        {"<a:bodyPr><a:noAutofit/><a:scene3d/></a:bodyPr>", "<a:bodyPr><a:normAutofit/><a:scene3d/></a:bodyPr>"},
        {R"(<a:bodyPr><a:normAutofit fontScale="90000"/></a:bodyPr>)",
         R"(<a:bodyPr><a:normAutofit fontScale="90000"/></a:bodyPr>)"},
        {R"(<a:bodyPr><a:prstTxWarp prst="textNoShape"/><a:sp3d/></a:bodyPr>)",
         R"(<a:bodyPr><a:prstTxWarp prst="textNoShape"/><a:normAutofit/><a:sp3d/></a:bodyPr>)"},
        {"<a:bodyPr><a:scene3d/><a:extLst/></a:bodyPr>",
         "<a:bodyPr><a:normAutofit/><a:scene3d/><a:extLst/></a:bodyPr>"},
        {"", "<p:txBody><a:bodyPr><a:normAutofit/></a:bodyPr><a:lstStyle/>"},
    };
    for (const auto& row : rows) {
        // Each row overwrites the same two files, so nothing from an earlier row can satisfy the
        // check of a later one.
        velmora::testing::write_deck(path("in.pptx"), {slide_xml(text_box("<a:p/>", row.body_properties))});
        presentation deck = load_presentation(path("in.pptx"));
        set_shrink_on_overflow(*shape_text_frame(top_level_shapes(slides(deck)[0])[0]));
        save_presentation(deck, path("out.pptx"));
        const std::string slide = read_zip(path("out.pptx"))["ppt/slides/slide1.xml"];
        EXPECT_NE(slide.find(row.expected), std::string::npos) << row.body_properties << "\n" << slide;
    }
}

TEST_F(package_test, a_pptx_copy_declares_a_plain_presentation_without_macros_or_signature)
{
    // Starts from a macro-enabled deck and adds a macro part and a signature at the levels where a
    // package mentions them: content types, relationships and the parts themselves.
    auto parts = velmora::testing::deck_parts({slide_xml(text_box("<a:p>" + run_xml("x") + "</a:p>"))},
                                              "application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml");
    for (auto& [name, content] : parts) {
        // Replaces the closing tag, 8 characters long, with the new entries followed by the same
        // closing tag, so the document stays well-formed. The two relationship parts below are
        // extended the same way with their 16-character tag.
        if (name == "[Content_Types].xml")
            content.replace(
                content.find("</Types>"), 8,
                R"(<Override PartName="/ppt/vbaProject.bin" ContentType="application/vnd.ms-office.vbaProject"/>)"
                R"(<Override PartName="/_xmlsignatures/sig1.xml" ContentType="application/vnd.openxmlformats-package.digital-signature-xmlsignature+xml"/></Types>)");
        if (name == "ppt/_rels/presentation.xml.rels")
            content.replace(
                content.find("</Relationships>"), 16,
                R"(<Relationship Id="rIdV" Type="http://schemas.microsoft.com/office/2006/relationships/vbaProject" Target="vbaProject.bin"/></Relationships>)");
        if (name == "_rels/.rels")
            content.replace(
                content.find("</Relationships>"), 16,
                R"(<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/package/2006/relationships/digital-signature/origin" Target="_xmlsignatures/origin.sigs"/></Relationships>)");
    }
    parts.emplace_back("ppt/vbaProject.bin", "macros");
    parts.emplace_back("_xmlsignatures/origin.sigs", "");
    parts.emplace_back("_xmlsignatures/sig1.xml", "<Signature/>");
    velmora::testing::write_zip(path("in.pptm"), parts);

    presentation deck = load_presentation(path("in.pptm"));
    auto frame = *shape_text_frame(top_level_shapes(slides(deck)[0])[0]);
    // A real edit goes along with the conversion, so the copy is tested with both changed text and
    // removed parts.
    set_run_text(runs(frame, paragraphs(frame)[0])[0], "x(y)");
    save_presentation(deck, path("out.pptx"));
    auto saved = read_zip(path("out.pptx"));
    // Uses count() because operator[] on the map would insert an empty entry for a missing name.
    EXPECT_EQ(saved.count("ppt/vbaProject.bin"), 0u);
    EXPECT_EQ(saved.count("_xmlsignatures/sig1.xml"), 0u);
    EXPECT_EQ(saved.count("_xmlsignatures/origin.sigs"), 0u);
    // Removing the part is not enough: an Override or relationship left behind would point to
    // something that is gone. The checks therefore cover the parts, the content types and both
    // relationship files.
    EXPECT_EQ(saved["[Content_Types].xml"].find("vbaProject"), std::string::npos);
    EXPECT_EQ(saved["[Content_Types].xml"].find("macroEnabled"), std::string::npos);
    // The macro-enabled type must be replaced by the plain one and not merely removed, since the
    // main part still needs a type.
    EXPECT_NE(saved["[Content_Types].xml"].find("presentationml.presentation.main+xml"), std::string::npos);
    EXPECT_EQ(saved["ppt/_rels/presentation.xml.rels"].find("vbaProject"), std::string::npos);
    EXPECT_EQ(saved["_rels/.rels"].find("digital-signature"), std::string::npos);
    EXPECT_NO_THROW(load_presentation(path("out.pptx")));
    EXPECT_EQ(read_zip(path("in.pptm")).count("ppt/vbaProject.bin"), 1u); // the input is never written
}

TEST_F(package_test, saving_replaces_atomically_and_leaves_nothing_behind_on_failure)
{
    velmora::testing::write_deck(path("in.pptx"), {slide_xml("")});
    presentation deck = load_presentation(path("in.pptx"));
    // The save that follows has to work without the input, so the deck must carry what it needs
    // from the file.
    fs::remove(path("in.pptx")); // the file is released after loading

    // An existing target that is not even a zip must be replaced as a whole, which the load below
    // proves.
    std::ofstream(path("out.pptx")) << "old content";
    save_presentation(deck, path("out.pptx"));
    EXPECT_NO_THROW(load_presentation(path("out.pptx")));

    try {
        save_presentation(deck, path("no such folder/out.pptx"));
        // Reached when no exception came. Without this line a save that wrongly succeeded would
        // pass unnoticed.
        ADD_FAILURE() << "saving into a missing folder succeeded";
    } catch (const pptx_error& error) {
        EXPECT_NE(std::string(error.what()).find("cannot write"), std::string::npos) << error.what();
    }
    // A folder cannot be replaced by a file, so this save fails at the target's own name and not
    // at the folder that holds it.
    fs::create_directory(path("target-is-folder.pptx"));
    EXPECT_THROW(save_presentation(deck, path("target-is-folder.pptx")), pptx_error);
    // The input was deleted and the folder is not a regular file, which leaves out.pptx. A
    // temporary file left by either failed save would raise the count to 2 or more.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u) << "only out.pptx remains";
}

// Asks whether a save could work, without having a deck; it uses the default for the room needed.
std::string check_can_save_error(const std::string& file)
{
    return error_of([&] { check_can_save(file); }, "can save");
}

std::string save_error(const presentation& deck, const std::string& file)
{
    return error_of([&] { save_presentation(deck, file); }, "saved");
}

// Replaces every occurrence of from with to (same length) in the file's bytes: names in both zip headers.
void patch_file(const std::string& file, const std::string& from, const std::string& to)
{
    // Keeping the length the same leaves the offsets and name lengths in the zip valid, and the
    // checksums cover the contents of entries, not their names.
    std::string bytes = velmora::testing::read_file(file);
    // Searching goes on behind the replacement, so the loop ends even if the new text contains the
    // old one.
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
        bytes.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(package_test, xml_that_outgrows_the_memory_limit_is_refused_as_too_large)
{
    // 60 MB of tiny elements deflate to a few hundred KB, and would take gigabytes as a tree.
    std::string flood;
    // 60u << 20 is 62,914,560 bytes. At 4 bytes an element that makes 15,728,640 elements, so 768
    // MiB is exceeded as soon as one element costs more than about 51 bytes in the tree.
    flood.reserve(60u << 20);
    while (flood.size() < (60u << 20))
        flood += "<x/>";
    auto parts = velmora::testing::deck_parts({slide_xml(flood)});
    velmora::testing::write_zip(path("flood.pptx"), parts);
    // Gives back the test's own string before the load; the parts still hold the slide built from
    // it.
    flood.clear();
    flood.shrink_to_fit();
    const std::string message = load_error(path("flood.pptx"));
    EXPECT_NE(message.find("is too large to translate: its XML needs more than 768 MiB"), std::string::npos) << message;
    // The refusal happens in the middle of a parse, so this checks that the half-built tree is
    // released too. The figure can be zero just because the test holds no other presentation at
    // this point.
    EXPECT_EQ(xml_memory_in_use(), 0u) << "every tree of the refused package is freed";
}

TEST_F(package_test, crowded_elements_keep_their_namespaces)
{
    // More attributes than the lookups scan directly; among them, declarations that matter below.
    std::string crowd;
    for (int i = 0; i < 200; ++i)
        crowd += " x" + std::to_string(i) + "=\"1\"";
    // Both shapes carry the same 200 attributes. The second one also redeclares the prefix a as
    // its last attribute, behind the crowd, so a lookup that gave up early would take its text for
    // DrawingML and report "foreign".
    const std::string inner = "<p:sp" + crowd + "><p:txBody><a:bodyPr/><a:p>" + run_xml("kept") +
                              "</a:p></p:txBody></p:sp>"
                              "<p:sp" +
                              crowd + " xmlns:a=\"urn:not-drawingml\"><p:txBody><a:bodyPr/><a:p>" + run_xml("foreign") +
                              "</a:p></p:txBody></p:sp>";
    velmora::testing::write_deck(path("crowd.pptx"), {slide_xml(inner)});
    presentation deck = load_presentation(path("crowd.pptx"));
    EXPECT_EQ(texts_of(deck), std::vector<std::string>{"kept"}) << "a crowded element's redeclaration counts";
}

TEST_F(package_test, utf16_pairs_escaped_half_by_half_read_as_one_character)
{
    struct case_row
    {
        // The text as it stands in the file, the text a reader should get, and the stored form
        // once "!" has been appended.
        std::string stored, read, stored_after_edit;
    };
    // D83D followed by DE00 makes one character: 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600. A lone
    // half, or the two in the wrong order, is no character and stays literal text. In the last row
    // the escaped underscores mean literal text, and on writing it is enough to escape the first,
    // because the half left over cannot pair up.
    const std::vector<case_row> rows = {
        {"a_xD83D__xDE00_b", "a😀b", "a😀b!"},
        {"lone _xD83D_ high", "lone _xD83D_ high", "lone _xD83D_ high!"},
        {"lone _xDE00_ low", "lone _xDE00_ low", "lone _xDE00_ low!"},
        {"_xDE00__xD83D_", "_xDE00__xD83D_", "_xDE00__xD83D_!"},
        {"literal _x005F_xD83D__x005F_xDE00_", "literal _xD83D__xDE00_", "literal _x005F_xD83D__xDE00_!"},
    };
    for (const auto& row : rows) {
        velmora::testing::write_deck(path("pair.pptx"),
                                     {slide_xml(text_box("<a:p><a:r><a:t>" + row.stored + "</a:t></a:r></a:p>"))});
        presentation deck = load_presentation(path("pair.pptx"));
        const auto frame = *shape_text_frame(top_level_shapes(slides(deck)[0])[0]);
        // The run is a handle into the deck's tree: it is const here, yet set_run_text changes the
        // node behind it.
        const run r = runs(frame, paragraphs(frame)[0])[0];
        EXPECT_EQ(run_text(r), row.read) << row.stored;
        set_run_text(r, run_text(r) + "!");
        // Looks at the raw text in the tree, which run_text would decode. It shows that pairs are
        // written as plain characters and that literal escapes are protected again.
        EXPECT_EQ(r.node.child("a:t").text().get(), row.stored_after_edit) << row.stored;
        EXPECT_EQ(run_text(r), row.read + "!") << row.stored;
    }
}

TEST_F(package_test, a_run_split_by_comments_or_cdata_is_read_and_written_whole)
{
    struct case_row
    {
        std::string stored, read;
    };
    // Comments and processing instructions split the text into several nodes and add nothing to
    // it, while the content of CDATA sections counts as text, with its < and & taken literally.
    const std::vector<case_row> rows = {
        {"Hello <!--c-->world", "Hello world"},
        {"Price <![CDATA[< 10 & > 5]]> euros", "Price < 10 & > 5 euros"},
        {"a<?pi x?>b<!--c--><![CDATA[c]]>d", "abcd"},
        {"<![CDATA[]]>only<!---->", "only"},
    };
    for (const auto& row : rows) {
        velmora::testing::write_deck(path("split.pptx"),
                                     {slide_xml(text_box("<a:p><a:r><a:t>" + row.stored + "</a:t></a:r></a:p>"))});
        {
            // The inner block ends the life of frame and r together with the deck they point into.
            // The deck is moved from in the last statement, so neither may be used after that.
            presentation deck = load_presentation(path("split.pptx"));
            const auto frame = *shape_text_frame(top_level_shapes(slides(deck)[0])[0]);
            const run r = runs(frame, paragraphs(frame)[0])[0];
            EXPECT_EQ(run_text(r), row.read) << row.stored;
            set_run_text(r, run_text(r) + "(T)");
            save_presentation(std::move(deck), path("split_T.pptx"));
        }
        presentation copy = load_presentation(path("split_T.pptx"));
        // The whole text followed by one "(T)" shows that the old pieces were replaced. A piece
        // left standing next to the new text would appear twice here.
        EXPECT_EQ(texts_of(copy), std::vector<std::string>{row.read + "(T)"}) << row.stored;
    }
}

TEST_F(package_test, part_names_compare_without_ascii_case_and_keep_other_bytes)
{
    // The main part has a non-ASCII name; the content types name it in other ASCII case.
    auto parts = velmora::testing::deck_parts(
        {slide_xml("")}, "application/vnd.openxmlformats-officedocument.presentationml.slideshow.main+xml");
    const std::string main_name = "ppt/Présentation.xml";
    for (auto& [name, content] : parts) {
        // The main part and its relationship part are renamed together, because the second is
        // found by a name derived from the first.
        if (name == "ppt/presentation.xml")
            name = main_name;
        else if (name == "ppt/_rels/presentation.xml.rels")
            name = "ppt/_rels/Présentation.xml.rels";
        // The longer form must come first, since the shorter one is contained in it. Paths with a
        // leading slash get other ASCII case, and those without it get the real name. The search
        // is case-sensitive, so the upper-case result is not matched again in the second round.
        for (const std::string from : {"/ppt/presentation.xml", "ppt/presentation.xml"}) {
            // The é stays in lower case on purpose of the comparison: folding covers ASCII
            // letters, so É would be a different name.
            const std::string to = from[0] == '/' ? "/PPT/PRéSENTATION.XML" : main_name;
            for (size_t at = content.find(from); at != std::string::npos; at = content.find(from, at + to.size()))
                content.replace(at, from.size(), to);
        }
    }
    velmora::testing::write_zip(path("show.ppsx"), parts);
    save_presentation(load_presentation(path("show.ppsx")), path("plain.pptx"));
    const std::string types = read_zip(path("plain.pptx")).at("[Content_Types].xml");
    // The slideshow type became the plain presentation type, so the save did match this Override
    // to the main part. Its PartName keeps the spelling it had in the input.
    EXPECT_NE(types.find(R"(PartName="/PPT/PRéSENTATION.XML" ContentType="application/vnd.openxmlformats-)"
                         R"(officedocument.presentationml.presentation.main+xml")"),
              std::string::npos)
        << types;
}

TEST_F(package_test, relationship_targets_are_percent_decoded_uris)
{
    // "slide%201.xml" names the entry "slide 1.xml"; an escaped slash stays inside its segment's name.
    auto parts = velmora::testing::deck_parts({slide_xml(text_box("<a:p>" + run_xml("one") + "</a:p>"))});
    for (auto& [name, content] : parts) {
        if (name == "ppt/slides/slide1.xml")
            name = "ppt/slides/slide 1.xml";
        // The relationship target is a URI and gets %20, while the content types name the part
        // with a plain space. A pair that does not occur in a part is passed over.
        for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {"Target=\"slides/slide1.xml\"", "Target=\"slides/slide%201.xml\""},
                 {"/ppt/slides/slide1.xml", "/ppt/slides/slide 1.xml"}})
            if (const size_t at = content.find(from); at != std::string::npos)
                content.replace(at, from.size(), to);
    }
    velmora::testing::write_zip(path("spaced.pptx"), parts);
    const presentation deck = load_presentation(path("spaced.pptx"));
    ASSERT_EQ(deck.slides.size(), 1u);
    // The part is known by its decoded name, without a leading slash.
    EXPECT_EQ(deck.slides[0]->name, "ppt/slides/slide 1.xml");
    EXPECT_EQ(velmora::testing::run_texts(deck), std::vector<std::string>{"one"});
    // The path is split at real slashes before decoding, so %2F becomes a slash within the name
    // and does not open a new folder. "%zz" and "%4." are not followed by two hex digits and stay
    // as they are.
    EXPECT_EQ(resolve_target("ppt/slides/slide1.xml", "../media/a%2Fb%zz%4.png"), "ppt/media/a/b%zz%4.png");
}

// The room asked of the folder allows for the copy's growth: a text-only deck's copy is about 1.4 times its file.
TEST_F(package_test, the_room_for_a_copy_allows_for_its_text_to_grow)
{
    std::string paragraphs;
    // 10007 is prime, so the 2000 numbers all differ and appear in scrambled order, which keeps
    // the paragraphs from being mere copies of each other. The largest product, 1999 * 7919, fits
    // easily in an int.
    for (int i = 0; i < 2000; ++i)
        paragraphs += "<a:p>" + run_xml("text of paragraph " + std::to_string(i * 7919 % 10007)) + "</a:p>";
    velmora::testing::write_deck(path("text.pptx"), {slide_xml(text_box(paragraphs)), slide_xml(text_box(paragraphs))});
    const presentation deck = open_presentation(path("text.pptx"));
    const auto size = static_cast<double>(fs::file_size(path("text.pptx")));
    // The estimate must lie above the expected growth with some margin, yet not so high that a
    // save is refused on a folder with enough room. For a file of 100 KB it has to be between 150
    // and 200 KB.
    EXPECT_GE(static_cast<double>(room_for_copy(deck)), 1.5 * size);
    EXPECT_LE(static_cast<double>(room_for_copy(deck)), 2.0 * size);
}

TEST_F(package_test, refuses_two_entries_of_one_name)
{
    for (const std::string& twice : {std::string("ppt/slides/slide1.xml"), std::string("[Content_Types].xml")}) {
        auto parts = velmora::testing::deck_parts({slide_xml(text_box("<a:p>" + run_xml("one") + "</a:p>"))});
        std::string twin = twice;
        // A name of the same length, such as "ppt/slides/slide1.xm#". The zip is written with two
        // different names, and patch_file then makes them equal without moving a byte.
        twin.back() = '#';
        for (const auto& part : parts) {
            if (part.first == twice)
                parts.push_back({twin, part.second});
        }
        velmora::testing::write_zip(path("twice.pptx"), parts);
        patch_file(path("twice.pptx"), twin, twice);
        EXPECT_EQ(load_error(path("twice.pptx")),
                  "\"" + path("twice.pptx") + "\" is damaged: it holds two entries named " + twice);
    }
}

TEST_F(package_test, a_slide_listed_twice_is_walked_once_in_any_spelling)
{
    // The empty target lists the slide again through the same relationship. The other adds a
    // second relationship whose target differs in case alone.
    for (const std::string target : {"", "slides/SLIDE1.xml"}) {
        auto parts = velmora::testing::deck_parts({slide_xml(text_box("<a:p>" + run_xml("once") + "</a:p>"))});
        for (auto& [name, content] : parts) {
            if (name == "ppt/presentation.xml") {
                // Copies the first slide entry, from its opening to just behind "/>", and gives
                // the copy another id. This relies on ids of three characters and relationship ids
                // of four, the lengths replaced below.
                const size_t entry = content.find("<p:sldId ");
                const size_t end = content.find("/>", entry) + 2;
                std::string again = content.substr(entry, end - entry);
                again.replace(again.find("id=\"") + 4, 3, "999");
                if (!target.empty()) // its own relationship, to the same part spelt otherwise
                    again.replace(again.find("r:id=\"") + 6, 4, "rId9");
                content.insert(end, again);
            }
            if (name == "ppt/_rels/presentation.xml.rels" && !target.empty())
                content.insert(content.find("</Relationships>"),
                               R"(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/)"
                               R"(2006/relationships/slide" Target=")" +
                                   target + R"("/>)");
        }
        velmora::testing::write_zip(path("twice.pptx"), parts);
        presentation deck = load_presentation(path("twice.pptx"));
        EXPECT_EQ(texts_of(deck), std::vector<std::string>{"once"}) << target;
    }
}

TEST_F(package_test, a_name_near_the_file_system_limit_still_saves_and_one_beyond_fails_before_writing)
{
    velmora::testing::write_deck(path("in.pptx"), {slide_xml("")});
    const presentation deck = load_presentation(path("in.pptx"));
    // The usual limit is 255 bytes a name; the temporary name is 13 bytes longer than the target's.
    const std::string fits = path(std::string(250, 'n') + ".pptx");
    // 250 + 5 = 255 bytes just fits, but the long temporary name would need 268. The save must
    // therefore fall back to a shorter temporary name and still succeed.
    EXPECT_NO_THROW(check_can_save(fits));
    EXPECT_EQ(save_error(deck, fits), "saved");
    // One byte more makes 256, which is too long for the target itself, so no choice of temporary
    // name can help.
    const std::string beyond = path(std::string(251, 'n') + ".pptx");
    EXPECT_EQ(check_can_save_error(beyond),
              "save: cannot write \"" + beyond + "\": the file name is longer than the file system allows");
    fs::create_directory(path("folder.pptx"));
    EXPECT_EQ(check_can_save_error(path("folder.pptx")),
              "save: cannot write \"" + path("folder.pptx") + "\": a folder of that name is in the way");
    EXPECT_NE(check_can_save_error(path("missing/out.pptx")).find("save: cannot write"), std::string::npos);
    // 2^62 bytes are 2^42 MiB, the 4398046511104.0 in the message. No ordinary disk has that much
    // room, so the refusal does not depend on the machine.
    const std::string no_room = error_of([&] { check_can_save(path("out.pptx"), 1ull << 62); }, "can save");
    EXPECT_NE(no_room.find("free, and the copy needs at least 4398046511104.0 MiB"), std::string::npos) << no_room;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    // out.pptx is absent too: checking whether a save is possible must not create the target.
    EXPECT_EQ(names, (std::vector<std::string>{"folder.pptx", "in.pptx", std::string(250, 'n') + ".pptx"}))
        << "no temporary file is left";
}

#ifndef _WIN32
TEST_F(package_test, refuses_pipes_and_devices_before_opening_them)
{
    // Opening a pipe for reading blocks until someone writes to it, so a load that opened first
    // and asked later would hang this test.
    ASSERT_EQ(mkfifo(path("pipe.pptx").c_str(), 0600), 0);
    EXPECT_EQ(load_error(path("pipe.pptx")),
              "cannot open \"" + path("pipe.pptx") + "\": it is a named pipe (FIFO), not a presentation file");
    EXPECT_EQ(load_error("/dev/null"), "cannot open \"/dev/null\": it is a device file, not a presentation file");
    fs::create_symlink(path("pipe.pptx"), path("link.pptx"));
    EXPECT_NE(load_error(path("link.pptx")).find("named pipe"), std::string::npos) << "links are followed";
}

TEST_F(package_test, the_copy_is_a_new_file_of_the_users_umask_and_replaces_a_read_only_older_copy)
{
    velmora::testing::write_deck(path("read-only.pptx"), {slide_xml("")});
    // Takes away write permission on the input, which a copy of its mode would pass on to the
    // saved file.
    fs::permissions(path("read-only.pptx"), fs::perms::owner_read);
    velmora::testing::write_deck(path("copy.pptx"), {slide_xml("<p:sp/>")});
    // The older copy cannot be written into by an ordinary user, so the save has to put a new file
    // in its place. That needs rights on the folder, not on the file.
    fs::permissions(path("copy.pptx"), fs::perms::owner_read);
    // With 027 masked out, a new file's 0666 becomes 0640, the mode expected below. The mask
    // belongs to the whole process, so it is put back right after the save.
    const mode_t before = umask(027);
    save_presentation(load_presentation(path("read-only.pptx")), path("copy.pptx"));
    umask(before);
    EXPECT_EQ(fs::status(path("copy.pptx")).permissions(), static_cast<fs::perms>(0640)) << "not the input's 0400";
    EXPECT_EQ(velmora::testing::zip_names(path("copy.pptx")), velmora::testing::zip_names(path("read-only.pptx")));
}

TEST_F(package_test, a_save_removes_half_written_temporary_files_of_its_target_left_by_a_killed_run)
{
    velmora::testing::write_deck(path("in.pptx"), {slide_xml("")});
    const auto now = fs::file_time_type::clock::now();
    struct case_row
    {
        std::string name;
        std::chrono::minutes age;
        bool removed;
    };
    // The pattern is ".~", the target's name, a dot, six hex digits and ".tmp", or the digits
    // alone in the short form. Rows that miss one piece must survive: another target's name,
    // "notours" in place of hex digits, no ".~" in front, or five digits. The ages of 2 and 11
    // minutes lie on either side of the limit.
    const std::vector<case_row> rows = {
        {".~out.pptx.1a2b3c.tmp", std::chrono::minutes(11), true},
        {".~out.pptx.4d5e6f.tmp", std::chrono::minutes(2), false}, // another save may still be writing it
        {".~other.pptx.1a2b3c.tmp", std::chrono::minutes(11), false},
        {".~out.pptx.notours.tmp", std::chrono::minutes(11), false},
        {"out.pptx.1a2b3c.tmp", std::chrono::minutes(11), false},
        {".~1a2b3c.tmp", std::chrono::minutes(11), true}, // the short form, used when the long name is too long
        {".~4d5e6f.tmp", std::chrono::minutes(2), false},
        {".~1a2b3.tmp", std::chrono::minutes(11), false},
    };
    for (const auto& row : rows) {
        std::ofstream(path(row.name)) << "half written";
        // The time is set after the stream has closed, because writing would set it back to the
        // present.
        fs::last_write_time(path(row.name), now - row.age);
    }
    // A link named like a temporary file is not ours to remove, nor is what it points to.
    std::ofstream(path("precious.pptx")) << "the user's";
    fs::last_write_time(path("precious.pptx"), now - std::chrono::minutes(11));
    // The link has a fitting name and its target is old enough, so nothing but its being a link
    // protects it.
    fs::create_symlink(path("precious.pptx"), path(".~out.pptx.abcdef.tmp"));
    save_presentation(load_presentation(path("in.pptx")), path("out.pptx"));
    for (const auto& row : rows)
        EXPECT_EQ(fs::exists(path(row.name)), !row.removed) << row.name;
    EXPECT_TRUE(fs::is_symlink(path(".~out.pptx.abcdef.tmp")));
    EXPECT_TRUE(fs::exists(path("precious.pptx")));
}

TEST_F(package_test, a_signal_to_end_removes_the_temporary_file_then_ends_the_program)
{
    struct case_row
    {
        int signal_number;
        // Whether the child ignores the signal before it creates its guards, as a program started
        // under nohup does with SIGHUP.
        bool ignored;
    };
    for (const auto& row : std::vector<case_row>{{SIGTERM, false}, {SIGHUP, false}, {SIGINT, false}, {SIGHUP, true}}) {
        // Guards nest: the converted copy, the save's temporary file, and one that has already gone.
        const std::vector<fs::path> guarded = {path(".~in.ppt.123456.pptx"), path(".~out.pptx.123456.tmp")};
        // This file's guard ends before the signal comes. It must survive, which shows that a
        // guard's end neither deletes its file nor leaves it registered.
        const fs::path released = path(".~out.pptx.654321.tmp");
        for (const auto& file : guarded)
            std::ofstream(file) << "half written";
        std::ofstream(released) << "kept";
        // The signal has to end a process, so a child takes it and the parent inspects how it died
        // and what is left on disk.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Set before the first guard exists, so a guard that installed its handler regardless
            // would override the choice and fail the check below.
            if (row.ignored)
                signal(row.signal_number, SIG_IGN);
            temporary_file_guard outer(guarded[0]);
            {
                temporary_file_guard gone(released);
            }
            temporary_file_guard inner(guarded[1]);
            raise(row.signal_number);
            // Reached when the signal was ignored. Leaving by _exit runs no destructors and keeps
            // the child from going on with the parent's remaining tests.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(fs::exists(released)) << row.signal_number;
        if (row.ignored) {
            EXPECT_TRUE(WIFEXITED(status)) << "an ignored signal stays ignored";
            for (const auto& file : guarded)
                EXPECT_TRUE(fs::exists(file));
        } else {
            // The child must die of the signal itself and not exit with a code, so that a shell or
            // parent process sees the true cause.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal_number) << row.signal_number;
            for (const auto& file : guarded)
                EXPECT_FALSE(fs::exists(file)) << row.signal_number << " " << file;
        }
        // Clears the files an ignored signal left, so that the next row starts afresh; removing a
        // file that is already gone is no error.
        for (const auto& file : guarded)
            fs::remove(file);
    }
}
#endif

} // namespace
} // namespace velmora::pptx
