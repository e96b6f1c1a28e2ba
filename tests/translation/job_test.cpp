/*
 * Runs whole translation jobs on small decks built in a temporary folder and checks the saved
 * copy, the console text, the message boxes and the requests sent. The engine calls go through the
 * context of a fake job, whose answer callback plays the translation service and whose other
 * callbacks replace conversion, fitting and table measuring. A test writes its deck, sets those
 * callbacks, calls process_ppt or change_format, then reads the results back out of the written
 * package. The callbacks must be set before the call, and a second job in the same test adds to
 * the same records unless the test clears them.
 */
#include "fixed_width_measurer.hpp"
#include "job_test_support.hpp"
#include "language_table.hpp"
#include "run_walk.hpp"
#include "temp_folder_test.hpp"

#include <gtest/gtest.h>

#include <memory>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#endif

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::read_zip;
using testing::run_xml;
using testing::slide_xml;
using testing::table_frame;
using testing::text_box;

// Fixture that gives each test its own folder and fake job. Path strings come from path(), so the
// decks, the copies and the hidden converted files of one test all lie side by side.
class job_test : public velmora::testing::temp_folder_test
{
protected:
    // Reads the package again from disk at each call, so it shows what the job really saved. Slide
    // numbers start at 1, as in the part names.
    std::string saved_slide(const std::string& file, int n = 1)
    {
        return read_zip(file)["ppt/slides/slide" + std::to_string(n) + ".xml"];
    }
    // Carries state across jobs within one test: requests, console and boxes keep growing, and
    // context.change_form keeps its last value. Several tests below rely on that, others clear a
    // record between runs.
    testing::fake_job job;
};

// Builds the exact console text of a successful job from the percentage expected after each slide.
// Comparing the whole string also catches a missing carriage return or a line printed twice.
std::string progress(const std::vector<std::string>& percentages)
{
    // Each step first prints the label with 19 blanks, then returns to the line start and prints
    // the new figure. The blanks wipe the previous figure: the longest in the table below,
    // 33.333333333333336 with its percent sign, is 19 characters.
    std::string text;
    for (const auto& p : percentages)
        text += "翻译进度:" + std::string(19, ' ') + "\r翻译进度:" + p + "%\r";
    // The closing 100.0% line is added whatever the list holds, so a job whose last slide reaches
    // 100.0 shows that figure twice, once ended by a return and once by a newline.
    return text + "翻译进度:100.0%\n翻译完成\n";
}

// Pins the digits as well as the value, because the progress text is compared character by
// character.
TEST(percentage, is_the_shortest_fixed_text_of_the_exact_quotient)
{
    // The quotient must be rounded once. In doubles 100.0 / 3 gives 33.333333333333336, while 1.0
    // / 3 * 100 gives 33.33333333333333, so the order of the operations shows in the last digits.
    // Whole results keep one decimal, and 0 of 0 counts as finished instead of dividing by zero.
    const std::vector<std::tuple<long long, long long, std::string>> rows = {
        {0, 4, "0.0"},
        {1, 4, "25.0"},
        {3, 8, "37.5"},
        {8, 8, "100.0"},
        {1, 3, "33.333333333333336"},
        {2, 3, "66.66666666666667"},
        {7, 10, "70.0"},
        {1, 7, "14.285714285714286"},
        {0, 0, "100.0"},
    };
    for (const auto& [now, total, text] : rows)
        EXPECT_EQ(percentage_text(now, total), text) << now << "/" << total;
}

// The name rule cuts a fixed number of characters and does not look for an extension, so the odd
// endings here show what it leaves behind.
TEST(output_name, drops_the_last_five_characters_and_cleans_the_suffix)
{
    EXPECT_EQ(output_path("C:/d/talk.pptx", "S"), "C:/d/talk_S.pptx");
    EXPECT_EQ(output_path("C:/d/TALK.PPTx", "S"), "C:/d/TALK_S.pptx");
    // The five characters dropped are "PPTXx", so the dot stays and the result has "._S".
    EXPECT_EQ(output_path("C:/d/talk.PPTXx", "S"), "C:/d/talk._S.pptx");
    EXPECT_EQ(output_path("/文件夹/演示 文稿.v2=a.pptx", "已翻译"), "/文件夹/演示 文稿.v2=a_已翻译.pptx");
    // Six characters less five leaves the first one. Cutting five bytes instead would take the x,
    // one ideograph of three bytes and a single byte of the next, leaving broken UTF-8.
    EXPECT_EQ(output_path("/d/讲稿文件名x", "S"), "/d/讲_S.pptx"); // five characters, not five bytes
    // Removes the characters that Windows forbids in file names and the control characters, but
    // not the spaces between them: the space before the asterisk and the one before "ok" both
    // stay, hence two in a row.
    EXPECT_EQ(clean_suffix("Trans\\la/ted: *?\"<>|\x01\x1F ok"), "Translated  ok");
    // Spaces at either end are kept as well; the suffix is not trimmed.
    EXPECT_EQ(clean_suffix(" Traduit "), " Traduit ");
}

// The translation goes into the same run, as text(translation), so the run's bold or link
// properties cover it and the order of runs, breaks and fields in the paragraph does not move.
TEST_F(job_test, annotates_every_run_inside_itself_and_leaves_breaks_and_fields)
{
    const std::string bold = R"(<a:rPr lang="en-US" b="1"/>)";
    const std::string link = R"(<a:rPr lang="en-US"><a:hlinkClick r:id="rId9"/></a:rPr>)";
    const std::string paragraph = "<a:p>" + run_xml("Hello ", bold) + "<a:br/>" + run_xml("world", link) +
                                  R"(<a:fld id="{X}" type="slidenum"><a:t>3</a:t></a:fld>)" + run_xml("") +
                                  "<a:endParaRPr/></a:p>";
    testing::write_deck(path("in.pptx"), {slide_xml(text_box(paragraph))});
    // The empty answer for empty text makes the empty run come out as "()", which shows that a run
    // without text is sent and annotated like the others.
    job.answer = [](const std::string& text) { return text == "" ? std::string() : text + "-T"; };
    process_ppt(job.context, path("in.pptx"), path("out.pptx"), false);

    // One search string spans the break, both formatted runs, the field and the empty run, so a
    // change to their order or an element slipped in between fails the test too.
    const std::string slide = saved_slide(path("out.pptx"));
    EXPECT_NE(
        slide.find(
            "<a:r>" + bold + "<a:t>Hello (Hello -T)</a:t></a:r><a:br/><a:r>" + link +
            "<a:t>world(world-T)</a:t></a:r>" +
            R"(<a:fld id="{X}" type="slidenum"><a:t>3</a:t></a:fld><a:r><a:rPr lang="en-US"/><a:t>()</a:t></a:r>)"),
        std::string::npos)
        << slide;
    // Three runs give three requests. The slide number inside the field is not sent, and the blank
    // at the end of "Hello " reaches the service untrimmed.
    ASSERT_EQ(job.requests.size(), 3u);
    EXPECT_EQ(job.requests[0].text, "Hello ");
    EXPECT_EQ(job.requests[0].source, "auto");
    EXPECT_EQ(job.requests[0].target, "zh-cn");
    EXPECT_EQ(job.requests[2].text, "");
}

// A translation_error thrown for one run must not end the job: the runs after it are still
// translated, the copy is saved, and the failure comes back as a count with the first message.
TEST_F(job_test, a_failed_run_stays_as_it_was_and_the_job_warns_at_the_end)
{
    const std::string paragraph = "<a:p>" + run_xml("one") + run_xml("two") + run_xml("three") + "</a:p>";
    testing::write_deck(path("in.pptx"), {slide_xml(text_box(paragraph, "<a:bodyPr><a:spAutoFit/></a:bodyPr>"))});
    job.answer = [](const std::string& text) -> std::string {
        if (text == "two")
            throw translation_error("the service refused");
        return text + "-T";
    };
    // The returned count and the printed warning come from the same job, so both are checked
    // against the one refused run.
    const run_failures failures = process_ppt(job.context, path("in.pptx"), path("out.pptx"), false);
    EXPECT_EQ(failures.count, 1);

    const std::string slide = saved_slide(path("out.pptx"));
    EXPECT_NE(slide.find("<a:t>one(one-T)</a:t>"), std::string::npos);
    EXPECT_NE(slide.find("<a:t>two</a:t>"), std::string::npos);
    EXPECT_NE(slide.find("<a:t>three(three-T)</a:t>"), std::string::npos);
    // The frame's autofit is replaced even though one of its runs failed; the other two did grow.
    EXPECT_NE(slide.find("<a:bodyPr><a:normAutofit/></a:bodyPr>"), std::string::npos);
    // The sentence is the program's own: English without a catalogue, "警告:1 处文本翻译失败,已保留原文 (...)" in
    // Simplified Chinese.
    const std::string warning = "warning: 1 text(s) could not be translated and keep their original text (the "
                                "service refused)";
    // The warning follows the completion lines. Progress still reaches 100.0 because it counts
    // shapes visited, not runs translated.
    EXPECT_EQ(job.console.str(), progress({"100.0"}) + warning + "\n");
    // The box does not claim success alone: it says how many runs kept their text and why.
    EXPECT_EQ(job.boxes, (std::vector<std::pair<std::string, std::string>>{
                             {"部分未翻译", "翻译完毕,文件已保存至源文件目录\n" + warning}}));
}

// The reason in the warning can hold text from the service, and a terminal would act on raw escape
// sequences in it. Each row throws one reason and looks for its escaped form on the console.
TEST_F(job_test, the_warning_escapes_control_and_format_characters_and_bytes_that_are_not_utf8)
{
    struct case_row
    {
        // The reason is what the answer throws, and shown is how the warning must print it.
        std::string reason, shown;
    };
    const std::vector<case_row> rows = {
        {"\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"},
        {"\xc2\x9b"
         "31m \x7f",
         "\\x9b31m \\x7f"}, // C1 and DEL, as UTF-8
        {"raw \x9b"
         "31m \x9d\x9c end",
         "raw \\x9b31m \\x9d\\x9c end"}, // raw C1 bytes, not UTF-8
        {"cut \xe6\xbc", "cut \\xe6\\xbc"},
        {"overlong \xc0\xaf, surrogate \xed\xa0\x80", "overlong \\xc0\\xaf, surrogate \\xed\\xa0\\x80"},
        {"tab\tand 漢字 😀\u00a0kept", "tab\tand 漢字 😀\u00a0kept"},
        // Invisible format characters: bidi overrides and isolates, marks, zero-width ones, tags.
        {"abc\u202edcb\u202c", "abc\\u202edcb\\u202c"},
        {"\u2066x\u2069 \u200e\u200f\u200b\ufeff", "\\u2066x\\u2069 \\u200e\\u200f\\u200b\\ufeff"},
        {"tag \U000E0041", "tag \\U000e0041"},
    };
    for (const auto& row : rows) {
        testing::write_deck(path("in.pptx"), {slide_xml(text_box("<a:p>" + run_xml("one") + "</a:p>"))});
        // The console is emptied for each row, or a match left from an earlier row could hide a
        // failure in this one.
        job.console.str("");
        job.answer = [&](const std::string&) -> std::string { throw translation_error(row.reason); };
        process_ppt(job.context, path("in.pptx"), path("out.pptx"), false);
        // The closing bracket and newline are part of the search, so nothing may follow the
        // escaped reason.
        EXPECT_NE(job.console.str().find("original text (" + row.shown + ")\n"), std::string::npos)
            << job.console.str();
    }
}

// pugixml's allocator, made to fail while armed; every block still goes through the program's own allocator.
struct failing_xml_allocator
{
    // While true, every new block pugixml asks for is refused. Freeing is never refused.
    static inline bool armed = false;
    // Static because pugixml takes plain function pointers: a lambda that captured an object could
    // not be passed, so both lambdas reach the saved functions through these members.
    static inline pugi::allocation_function allocate_before = nullptr;
    static inline pugi::deallocation_function free_before = nullptr;

    // The current functions must be read before the new ones are set, since the lambdas forward to
    // them. As both directions forward, a block allocated before the swap can be freed during it,
    // and one allocated during it can be freed after the old functions return.
    failing_xml_allocator()
    {
        allocate_before = pugi::get_memory_allocation_function();
        free_before = pugi::get_memory_deallocation_function();
        pugi::set_memory_management_functions([](size_t size) { return armed ? nullptr : allocate_before(size); },
                                              [](void* block) { free_before(block); });
    }
    ~failing_xml_allocator() { pugi::set_memory_management_functions(allocate_before, free_before); }
};

// The service answers here, but writing the answer into the XML fails. That must count like a
// refused translation and leave the run's text whole, not cut or emptied.
TEST_F(job_test, a_run_that_cannot_be_changed_counts_as_failed)
{
    testing::write_deck(path("in.pptx"), {slide_xml(text_box("<a:p>" + run_xml("one") + run_xml("two") + "</a:p>"))});
    // The deck is loaded and its frame looked up before the allocator is swapped, so the parsing
    // has all the memory it needs and the refusal strikes the text change alone.
    pptx::presentation deck = pptx::load_presentation(path("in.pptx"));
    const auto shapes = pptx::top_level_shapes(pptx::slides(deck)[0]);
    const auto frame = *pptx::shape_text_frame(shapes[0]);
    // A long answer needs a block of its own, which the allocator refuses as at the memory bound for parsed XML.
    job.answer = [](const std::string& text) { return text == "one" ? std::string(64 * 1024, 'T') : text + "-T"; };
    run_failures failures;
    {
        failing_xml_allocator allocator;
        // Armed just around plus_text, so that the checks below can read the deck with a working
        // allocator.
        failing_xml_allocator::armed = true;
        plus_text(job.context, frame, failures);
        failing_xml_allocator::armed = false;
    }
    EXPECT_EQ(failures.count, 1);
    EXPECT_NE(failures.first_message.find("cannot change the run's text"), std::string::npos) << failures.first_message;
    const auto runs = pptx::runs(frame, pptx::paragraphs(frame)[0]);
    EXPECT_EQ(pptx::run_text(runs[0]), "one") << "kept as it was";
    // The second run comes after the refused one while the allocator still refuses, and its short
    // text must go in: one failure does not stop the frame.
    EXPECT_EQ(pptx::run_text(runs[1]), "two(two-T)");
}

// The target is changed from inside the first answer, between the two runs. A job that looked the
// languages up once at the start would send both.
TEST_F(job_test, looks_the_languages_up_anew_for_every_run)
{
    testing::write_deck(path("in.pptx"), {slide_xml(text_box("<a:p>" + run_xml("a") + run_xml("b") + "</a:p>"))});
    job.answer = [this](const std::string& text) {
        job.target = "english"; // an unknown name: every later lookup fails
        return text;
    };
    process_ppt(job.context, path("in.pptx"), path("out.pptx"), false);
    // The second run fails at the language lookup, before a request is made, so one request is
    // recorded and the other run appears as the single warning.
    EXPECT_EQ(job.requests.size(), 1u);
    EXPECT_NE(job.console.str().find("warning: 1 text(s)"), std::string::npos) << job.console.str();
}

// Progress counts each top-level shape, with or without text, while requests come from text boxes
// and table cells. A group counts as one shape and the text inside it is neither sent nor changed.
TEST_F(job_test, visits_top_level_frames_and_table_cells_and_counts_every_shape)
{
    const std::string group =
        R"(<p:grpSp><p:nvGrpSpPr/><p:grpSpPr/>)" + text_box("<a:p>" + run_xml("inner") + "</a:p>") + "</p:grpSp>";
    const std::string chart = R"(<p:graphicFrame><a:graphic><a:graphicData uri="chart"><c:chart xmlns:c="urn:c"/>)"
                              R"(</a:graphicData></a:graphic></p:graphicFrame>)";
    const std::string table = table_frame({{"<a:p>" + run_xml("r1c1") + "</a:p>", "<a:p>" + run_xml("r1c2") + "</a:p>"},
                                           {"<a:p/>", "<a:p>" + run_xml("r2c2") + "</a:p>"}});
    const std::string picture = "<p:pic/>";
    const std::string connector = "<p:cxnSp/>";
    std::string hidden = slide_xml(text_box("<a:p>" + run_xml("hidden") + "</a:p>"));
    // Puts show="0" on the root element, which hides the slide in a slide show; its text must be
    // translated all the same. The 7 is the length of "<p:sld " with its blank.
    hidden.replace(hidden.find("<p:sld "), 7, R"(<p:sld show="0" )");
    auto parts =
        testing::deck_parts({slide_xml(group + chart + picture), slide_xml(""), slide_xml(table + connector), hidden});
    parts.emplace_back("ppt/notesSlides/notesSlide1.xml", "<p:notes>untouched</p:notes>");
    testing::write_zip(path("in.pptx"), parts);
    process_ppt(job.context, path("in.pptx"), path("out.pptx"), false);

    std::vector<std::string> sent;
    for (const auto& r : job.requests)
        sent.push_back(r.text);
    // Slides in order, and cells row by row. The empty cell has no run and so sends nothing.
    EXPECT_EQ(sent, (std::vector<std::string>{"r1c1", "r1c2", "r2c2", "hidden"}));
    // 3 + 0 + 2 + 1 shapes
    EXPECT_EQ(job.console.str(), progress({"50.0", "50.0", "83.33333333333333", "100.0"}));
    // The first slide has no frame at the top level, so it gains neither text nor an autofit, not
    // even in the box inside its group.
    const std::string first = saved_slide(path("out.pptx"), 1);
    EXPECT_NE(first.find("<a:t>inner</a:t>"), std::string::npos);
    EXPECT_EQ(first.find("normAutofit"), std::string::npos);
    const std::string third = saved_slide(path("out.pptx"), 3);
    size_t autofits = 0;
    for (size_t at = third.find("<a:normAutofit/>"); at != std::string::npos;
         at = third.find("<a:normAutofit/>", at + 1))
        ++autofits;
    EXPECT_EQ(autofits, 4u); // every cell, the empty one too
    EXPECT_EQ(read_zip(path("out.pptx"))["ppt/notesSlides/notesSlide1.xml"], "<p:notes>untouched</p:notes>");
    // Compares the entries as they are stored in the two packages: a slide with nothing to change
    // is carried over as it was.
    const auto before = testing::stored_entries(path("in.pptx"));
    const auto after = testing::stored_entries(path("out.pptx"));
    EXPECT_TRUE(before.at("ppt/slides/slide2.xml") == after.at("ppt/slides/slide2.xml"));
    EXPECT_EQ(job.boxes,
              (std::vector<std::pair<std::string, std::string>>{{"成功!", "翻译完毕,文件已保存至源文件目录"}}));
}

// PowerPoint grows table rows to fit their text, so a longer translation can push a table off the
// slide. The job names such slides in one closing note, but not those whose original was already
// past the edge.
TEST_F(job_test, a_table_that_the_copy_grows_past_the_slide_is_named_once)
{
    // One column of 100 pt, a row of 30 pt, its cell text at 10 pt; the slide is 540 pt tall.
    const auto table_at = [](int top_points, const std::string& text, const std::string& marks = "") {
        // Offsets and sizes are in EMU, 12700 to a point: 1270000 is the 100 pt column and 381000
        // the 30 pt row.
        return R"(<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="3" name="Table"/><p:cNvGraphicFramePr/><p:nvPr/>)"
               R"(</p:nvGraphicFramePr><p:xfrm><a:off x="0" y=")" +
               std::to_string(top_points * 12700) +
               R"("/><a:ext cx="1270000" cy="381000"/></p:xfrm><a:graphic>)"
               R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/table"><a:tbl>)"
               R"(<a:tblGrid><a:gridCol w="1270000"/></a:tblGrid><a:tr h="381000"><a:tc)" +
               marks +
               R"(><a:txBody><a:bodyPr/>)"
               R"(<a:lstStyle/><a:p>)" +
               run_xml(text, R"(<a:rPr sz="1000"/>)") +
               "</a:p></a:txBody><a:tcPr/></a:tc></a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    };
    // Bottom edges before translation: 490 + 30 = 520, which leaves 20 pt to grow; 530 + 30 = 560,
    // past 540 from the start; 515 + 30 = 545, over by 5 pt but still taken as fitting, so its
    // growth is reported.
    testing::write_zip(
        path("in.pptx"),
        testing::deck_parts({slide_xml(table_at(0, "top")), slide_xml(table_at(490, "near the foot")),
                             slide_xml(table_at(530, "past it already")),
                             // 5 pt past the edge in the model: at the edge, within its tolerance
                             slide_xml(table_at(515, "at the foot")),
                             // marks that say "not merged": a cell like any other
                             slide_xml(table_at(490, "near the foot", R"( hMerge="0" vMerge="false")"))}));
    // Measures with fixed character widths, so the result does not depend on the fonts of the
    // machine that runs the test.
    job.context.table_overrun = [measure = testing::fixed_width_measurer()](const layout::table_layout& table) {
        return std::optional<double>(layout::table_overrun(table, measure));
    };
    job.answer = [](const std::string& text) { return text + " in a translation three lines longer than it"; };
    process_ppt(job.context, path("in.pptx"), path("out.pptx"), false);
    // Slide 1's table grows but stays on the slide; slide 3's original already ran past the edge.
    const std::string note = "note: in the copy a table runs past the bottom of slide(s) 2, 4, 5: PowerPoint grows "
                             "its rows to the longer text and keeps the text's size\n";
    EXPECT_EQ(job.console.str(), progress({"20.0", "40.0", "60.0", "80.0", "100.0"}) + note);

    // The second job writes to the same console, so the first note must be cleared before its
    // absence can be checked.
    job.console.str("");
    job.answer = [](const std::string& text) { return text; };
    process_ppt(job.context, path("in.pptx"), path("same.pptx"), false);
    EXPECT_EQ(job.console.str().find("note:"), std::string::npos) << "text that still fits: no note";
}

// Covers three kinds of frame on one slide: a box whose text outgrows it, a box that carries an
// old scale it does not need, and a table cell.
TEST_F(job_test, each_frame_carries_the_scale_its_longer_text_needs_and_cells_stay_bare)
{
    // 40 x 12 pt of text room; "Hi(Hi-fr)" at 10 pt is 45 pt wide: one line only at 87.5 %.
    const auto sized_box = [](const std::string& autofit, const std::string& text) {
        // 508000 by 152400 EMU is 40 by 12 pt, and the insets are zero so that all of it is room
        // for text.
        return R"(<p:sp><p:nvSpPr><p:cNvPr id="2" name="Box"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr>)"
               R"(<p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="508000" cy="152400"/></a:xfrm></p:spPr>)"
               R"(<p:txBody><a:bodyPr lIns="0" tIns="0" rIns="0" bIns="0">)" +
               autofit + "</a:bodyPr><a:lstStyle/><a:p>" + run_xml(text, R"(<a:rPr sz="1000"/>)") +
               "</a:p></p:txBody></p:sp>";
    };
    const std::string table = table_frame({{"<a:p>" + run_xml("a long cell text that wraps") + "</a:p>"}});
    auto parts = testing::deck_parts(
        {slide_xml(sized_box("<a:spAutoFit/>", "Hi") +
                   sized_box(R"(<a:normAutofit fontScale="62500" lnSpcReduction="20000"/>)", "") + table)});
    testing::write_zip(path("in.pptx"), parts);
    job.context.fit = layout::fitter_here(testing::fixed_width_measurer());
    job.answer = [](const std::string& text) { return text + "-fr"; };
    process_ppt(job.context, path("in.pptx"), path("out.pptx"), false);

    const std::string slide = saved_slide(path("out.pptx"));
    // Returns the whole opening tag of the autofit with the given index, counted from 0 in
    // document order. The slide must hold more of them than that index.
    const auto autofit_of = [&slide](size_t nth) {
        size_t at = 0;
        for (size_t i = 0; i <= nth; ++i)
            at = slide.find("<a:normAutofit", at + 1);
        return slide.substr(at, slide.find('>', at) - at + 1);
    };
    // At 10 pt the nine characters take 45 pt, 5 each. At 85 % they take 38.25 pt and fit in 40,
    // where 90 % would still need 40.5. The spAutoFit is replaced, so the box keeps its size and
    // the text shrinks.
    EXPECT_EQ(autofit_of(0), R"(<a:normAutofit fontScale="85000"/>)") << "it grew; its box no longer does";
    // The copy's text is "(-fr)", 25 pt wide, so it fits at full size and both the old font scale
    // and the line spacing reduction are dropped.
    EXPECT_EQ(autofit_of(1), "<a:normAutofit/>") << "an empty frame fits: the scale it carried goes";
    EXPECT_EQ(autofit_of(2), "<a:normAutofit/>") << "a cell's row grows instead";
}

// Runs the same deck twice, first with a working fit as the reference, then with one that fails
// for two chosen frames. Everything but those two frames must match the reference.
TEST_F(job_test, a_fit_that_fails_leaves_its_own_frame_a_bare_autofit)
{
    // Boxes of 40 x 12 pt whose copies need different scales, on two slides.
    const auto sized_box = [](const std::string& text) {
        return R"(<p:sp><p:nvSpPr><p:cNvPr id="2" name="Box"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr>)"
               R"(<p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="508000" cy="152400"/></a:xfrm></p:spPr>)"
               R"(<p:txBody><a:bodyPr lIns="0" tIns="0" rIns="0" bIns="0"/><a:lstStyle/><a:p>)" +
               run_xml(text, R"(<a:rPr sz="1000"/>)") + "</a:p></p:txBody></p:sp>";
    };
    testing::write_zip(path("in.pptx"),
                       testing::deck_parts({slide_xml(sized_box("Hi") + sized_box("Hello") + sized_box("Hi")),
                                            slide_xml(sized_box("Greetings") + sized_box("Hey"))}));
    job.answer = [](const std::string& text) { return text + "-fr"; };
    const auto fitted_here = layout::fitter_here(testing::fixed_width_measurer());
    job.context.fit = fitted_here;
    process_ppt(job.context, path("in.pptx"), path("here.pptx"), false);
    EXPECT_NE(saved_slide(path("here.pptx")).find("fontScale"), std::string::npos) << "the deck needs scales";

    // A fit that throws, or finds no answer, leaves its frame a bare autofit and no other.
    int frames = 0;
    // Counts the calls to choose the failures: the three boxes of slide 1 are calls 1 to 3 and the
    // two of slide 2 are calls 4 and 5. Call 2 throws and call 4 gives no answer, so each slide
    // has one failing frame. This depends on frames being fitted in document order.
    job.context.fit = [&](const layout::frame_layout& copy,
                          const layout::frame_layout* original) -> std::optional<pptx::autofit_scale> {
        ++frames;
        if (frames == 2)
            throw std::runtime_error("no engine");
        if (frames == 4)
            return std::nullopt;
        return fitted_here(copy, original);
    };
    process_ppt(job.context, path("in.pptx"), path("failing.pptx"), false);
    // Collects the opening autofit tags of one slide in document order, so an index in the list is
    // the position of the box on the slide.
    const auto autofits = [this](const std::string& file, int slide) {
        std::vector<std::string> found;
        const std::string xml = saved_slide(file, slide);
        for (size_t at = xml.find("<a:normAutofit"); at != std::string::npos; at = xml.find("<a:normAutofit", at + 1))
            found.push_back(xml.substr(at, xml.find('>', at) - at + 1));
        return found;
    };
    auto expected_first = autofits(path("here.pptx"), 1);
    auto expected_second = autofits(path("here.pptx"), 2);
    ASSERT_EQ(expected_first.size(), 3u);
    ASSERT_EQ(expected_second.size(), 2u);
    // Both frames must carry a scale in the reference; if they were bare there already, the
    // failing run would prove nothing.
    EXPECT_NE(expected_first[1], "<a:normAutofit/>");
    EXPECT_NE(expected_second[0], "<a:normAutofit/>");
    // Index 1 of slide 1 is call 2 and index 0 of slide 2 is call 4. Whole lists are compared
    // afterwards, so a scale lost by, or shifted to, a neighbouring box shows up as well.
    expected_first[1] = "<a:normAutofit/>";
    expected_second[0] = "<a:normAutofit/>";
    EXPECT_EQ(autofits(path("failing.pptx"), 1), expected_first);
    EXPECT_EQ(autofits(path("failing.pptx"), 2), expected_second);
}

// process_ppt must give the same package, part for part, as loading the deck whole, changing it
// and saving it in one go. The second half of the test does that by hand with the same annotation
// and the same fit.
TEST_F(job_test, slides_visited_one_at_a_time_make_the_copy_a_whole_deck_in_memory_makes)
{
    const auto sized_box = [](const std::string& text) {
        return R"(<p:sp><p:nvSpPr><p:cNvPr id="2" name="Box"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr>)"
               R"(<p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1270000" cy="304800"/></a:xfrm></p:spPr>)"
               R"(<p:txBody><a:bodyPr><a:spAutoFit/></a:bodyPr><a:lstStyle/><a:p>)" +
               run_xml(text, R"(<a:rPr sz="1200"/>)") + "<a:br/>" + run_xml("second &amp; line") +
               "</a:p></p:txBody></p:sp>";
    };
    // Forty slides, of which those with s = 3, 10, 17, 24, 31 and 38 hold just a picture. Part
    // names count from 1, so s = 3 is slide4.xml and s = 39 is slide40.xml.
    std::vector<std::string> slides;
    for (int s = 0; s < 40; ++s) {
        const std::string n = std::to_string(s);
        if (s % 7 == 3)
            slides.push_back(slide_xml("<p:pic/>")); // nothing to change: its stored bytes stay
        else
            slides.push_back(slide_xml(sized_box("slide " + n + " grows past its box") + text_box("<a:p/>") +
                                       table_frame({{"<a:p>" + run_xml("cell " + n) + "</a:p>", "<a:p/>"}})));
    }
    testing::write_zip(path("in.pptx"), testing::deck_parts(slides));
    job.context.fit = layout::fitter_here(testing::fixed_width_measurer());
    process_ppt(job.context, path("in.pptx"), path("streamed.pptx"), false);

    // The same annotation on a deck loaded whole and saved whole.
    pptx::presentation deck = pptx::load_presentation(path("in.pptx"));
    for (const auto& s : pptx::slides(deck)) {
        for (const auto& shape : pptx::top_level_shapes(s)) {
            for (const auto& frame : pptx::frames_of(shape)) {
                // The layout must be described before the runs change, because the fit gets the
                // original beside the grown copy. Not every frame need have a layout, in which
                // case a null pointer is passed on.
                const auto original = layout::describe_frame(frame);
                for (auto paragraph : pptx::paragraphs(frame)) {
                    for (const auto& r : pptx::runs(frame, paragraph)) {
                        const std::string text = pptx::run_text(r);
                        // Writes out the default answer of the fake job, the text with "-T" behind
                        // it; the two copies match only while both use the same rule.
                        pptx::set_run_text(r, text + "(" + text + "-T)");
                    }
                }
                auto_changesize(frame, job.context.fit, original ? &*original : nullptr);
            }
        }
    }
    pptx::save_presentation(deck, path("whole.pptx"));

    EXPECT_EQ(testing::zip_names(path("streamed.pptx")), testing::zip_names(path("whole.pptx")));
    const auto streamed = read_zip(path("streamed.pptx"));
    const auto whole = read_zip(path("whole.pptx"));
    // Equal sizes together with the loop over one side mean that neither package has a part the
    // other lacks.
    EXPECT_EQ(streamed.size(), whole.size());
    for (const auto& [name, bytes] : whole)
        EXPECT_EQ(streamed.at(name), bytes) << name;
    EXPECT_NE(streamed.at("ppt/slides/slide40.xml").find("cell 39(cell 39-T)"), std::string::npos);
    EXPECT_NE(streamed.at("ppt/slides/slide1.xml").find("fontScale"), std::string::npos) << "fitted, not bare";
    // A picture slide has nothing to annotate, so its stored entry must be the input's own and not
    // one written anew.
    EXPECT_TRUE(testing::stored_entries(path("in.pptx")).at("ppt/slides/slide4.xml") ==
                testing::stored_entries(path("streamed.pptx")).at("ppt/slides/slide4.xml"));
}

// The damaged slide stands third, behind two sound ones. A job that read each slide just before
// translating it would already have sent their runs, so all slides have to be checked first.
TEST_F(job_test, a_slide_that_cannot_be_read_fails_the_job_before_any_run_is_sent)
{
    const std::string sound = slide_xml(text_box("<a:p>" + run_xml("fine") + "</a:p>"));
    // One is XML that breaks off before its elements are closed, the other is well formed but has
    // a root element that is not a slide.
    for (const std::string& damaged : {std::string("<p:sld><p:cSld><p:spTree>"), std::string("<p:notes/>")}) {
        testing::write_deck(path("in.pptx"), {sound, sound, damaged, sound});
        job.requests.clear();
        EXPECT_THROW(process_ppt(job.context, path("in.pptx"), path("out.pptx"), false), pptx::pptx_error);
        EXPECT_TRUE(job.requests.empty()) << damaged;
        EXPECT_FALSE(fs::exists(path("out.pptx")));
        EXPECT_EQ(job.console.str(), "");
    }
}

// With no slide there is no progress step, so just the closing lines appear; the copy is still
// written and the box still shown.
TEST_F(job_test, a_deck_without_slides_writes_only_the_completion_lines)
{
    testing::write_deck(path("in.pptx"), {});
    process_ppt(job.context, path("in.pptx"), path("out.pptx"), false);
    EXPECT_EQ(job.console.str(), "翻译进度:100.0%\n翻译完成\n");
    EXPECT_TRUE(fs::exists(path("out.pptx")));
    EXPECT_EQ(job.boxes.size(), 1u);
}

// change_format first has the word for "translated" put into the target language to make the
// suffix, then translates the deck under that name. The input stays where it is.
TEST_F(job_test, a_pptx_job_asks_for_the_suffix_then_saves_beside_the_input)
{
    testing::write_deck(path("讲稿 v1.2=final.pptx"), {slide_xml(text_box("<a:p>" + run_xml("Hi") + "</a:p>"))});
    job.target = "法语";
    // The slash and colon in the answer are cleaned away, so "Tra/du:it" becomes the suffix
    // "Traduit".
    job.answer = [](const std::string& text) { return text == "已翻译" ? std::string("Tra/du:it") : text + "-fr"; };
    job.context.change_form = true; // left over from an earlier job: must not cause a deletion
    change_format(job.context, path("讲稿 v1.2=final.pptx"));

    EXPECT_FALSE(job.context.change_form);
    EXPECT_TRUE(job.deleted.empty());
    ASSERT_EQ(job.requests.size(), 2u);
    // The suffix request comes first and names its source language, zh-cn, unlike the runs, which
    // are sent as auto. The language name set as target is looked up and sent as the code fr.
    EXPECT_EQ(job.requests[0].text, "已翻译");
    EXPECT_EQ(job.requests[0].source, "zh-cn");
    EXPECT_EQ(job.requests[0].target, "fr");
    EXPECT_NE(saved_slide(path("讲稿 v1.2=final_Traduit.pptx")).find("<a:t>Hi(Hi-fr)</a:t>"), std::string::npos);
    EXPECT_TRUE(fs::exists(fs::u8path(path("讲稿 v1.2=final.pptx"))));
}

// A .ppt is converted to a hidden .pptx that serves as the job's input and is deleted afterwards,
// whether the job succeeds or fails. The user's own talk.ppt and talk.pptx lie in the same folder
// and must keep their bytes.
TEST_F(job_test, a_legacy_path_goes_through_the_conversion_and_its_copy_is_deleted)
{
    std::ofstream(path("talk.ppt")) << "legacy bytes";
    std::ofstream(path("talk.pptx")) << "a file of the user's";
    std::vector<std::string> converted;
    job.context.convert_legacy = [&](const std::string& legacy) {
        converted.push_back(legacy);
        testing::write_deck(path(".~talk.ppt.tmp.pptx"), {slide_xml("")});
        // Two different paths: the first, talk.pptx, is the name the output is derived from, and
        // the second is the hidden file that is read and deleted. That is why the copy is called
        // talk_S.pptx and not after the hidden file.
        return converted_copy{legacy + "x", path(".~talk.ppt.tmp.pptx"), nullptr};
    };
    job.answer = [](const std::string&) { return std::string("S"); };
    change_format(job.context, path("talk.ppt"));

    EXPECT_EQ(converted, std::vector<std::string>{path("talk.ppt")});
    EXPECT_TRUE(job.context.change_form);
    EXPECT_EQ(job.deleted, std::vector<std::string>{path(".~talk.ppt.tmp.pptx")});
    EXPECT_FALSE(fs::exists(path(".~talk.ppt.tmp.pptx")));
    EXPECT_TRUE(fs::exists(path("talk_S.pptx")));
    EXPECT_EQ(testing::read_file(path("talk.ppt")), "legacy bytes");
    EXPECT_EQ(testing::read_file(path("talk.pptx")), "a file of the user's");

    // A job that fails after the conversion does not leave the hidden converted copy behind.
    job.answer = [](const std::string&) -> std::string { throw translation_error("service unreachable"); };
    // The suffix request fails after the converter has written its file, so the removal has to
    // happen while the exception passes through.
    EXPECT_THROW(change_format(job.context, path("talk.ppt")), translation_error);
    EXPECT_FALSE(fs::exists(path(".~talk.ppt.tmp.pptx")));
    EXPECT_EQ(testing::read_file(path("talk.pptx")), "a file of the user's");

    // An upper-case .PPT is converted too.
    converted.clear();
    // The converter notes the path before it throws, which proves that the capital extension
    // reached it. The flag checked below is still true from the earlier conversions.
    EXPECT_THROW(
        {
            job.context.convert_legacy = [&](const std::string& legacy) -> converted_copy {
                converted.push_back(legacy);
                throw translation_error("no PowerPoint");
            };
            change_format(job.context, path("TALK.PPT"));
        },
        translation_error);
    EXPECT_EQ(converted, std::vector<std::string>{path("TALK.PPT")});
    EXPECT_TRUE(job.context.change_form) << "a failed conversion leaves change_form as it was";
}

#ifndef _WIN32
// A signal ends the program without unwinding the stack, so no destructor removes the hidden copy;
// it has to go by another way. The job runs in a child process because the signal kills it.
TEST_F(job_test, a_signal_after_the_conversion_removes_the_hidden_copy)
{
    std::ofstream(path("talk.ppt")) << "legacy bytes";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        job.context.convert_legacy = [&](const std::string& legacy) {
            testing::write_deck(path(".~talk.ppt.1a2b3c.pptx"),
                                {slide_xml(text_box("<a:p>" + run_xml("Hi") + "</a:p>"))});
            return converted_copy{legacy + "x", path(".~talk.ppt.1a2b3c.pptx"), nullptr};
        };
        // Raised at the first request the job makes, by which time the converter has written the
        // hidden copy.
        job.answer = [](const std::string&) -> std::string {
            raise(SIGTERM); // the user ends the program while the runs are translated
            return "S";
        };
        change_format(job.context, path("talk.ppt"));
        // Reached only if the signal did not end the child. _exit leaves at once, so the child
        // never returns into the test runner, and the normal exit fails the status check in the
        // parent.
        _exit(0);
    }
    int status = 0;
    // The parent must wait for the child to end before it looks at the folder.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must die of SIGTERM itself, not exit with a code after cleaning up, so that
    // whoever started the program sees the true cause.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_FALSE(fs::exists(path(".~talk.ppt.1a2b3c.pptx")));
    EXPECT_EQ(testing::read_file(path("talk.ppt")), "legacy bytes");
}
#endif

// Covers how change_format reads a path: the case of the extension does not matter, and the name
// rule counts the characters of the file name alone.
TEST_F(job_test, the_extension_reads_without_case_and_the_copy_stays_in_the_folder)
{
    // Files from older systems often carry .PPTX in capitals: read as they are, not converted.
    testing::write_deck(path("GOOD.PPTX"), {slide_xml(text_box("<a:p>" + run_xml("Hi") + "</a:p>"))});
    job.answer = [](const std::string& text) { return text == "已翻译" ? std::string("S") : text + "-fr"; };
    change_format(job.context, path("GOOD.PPTX"));
    EXPECT_FALSE(job.context.change_form);
    EXPECT_NE(saved_slide(path("GOOD_S.pptx")).find("<a:t>Hi(Hi-fr)</a:t>"), std::string::npos);

    // A file name shorter than what the name rule drops is refused before any request or conversion.
    fs::create_directories(fs::u8path(path("sub")));
    job.requests.clear();
    // The names have two, one, four and four characters, while the paths with "sub/" are longer
    // than five. A rule that counted the whole path would accept them and cut into the folder
    // name.
    for (const std::string name : {"sub/ax", "sub/x", "sub/pptx", "sub/abcd"}) {
        std::ofstream(fs::u8path(path(name))) << "bytes";
        try {
            change_format(job.context, path(name));
            // Records the failure without leaving the loop, so the remaining names are tried too.
            ADD_FAILURE() << name << " was not refused";
        } catch (const translation_error& error) {
            EXPECT_NE(std::string(error.what()).find("the file name needs at least five"), std::string::npos)
                << error.what();
        }
    }
    EXPECT_TRUE(job.requests.empty());
    // output_path itself does not refuse short names. It drops at most what stands after the last
    // separator, so "ax" leaves nothing and the result is "_S.pptx" in the same folder; a
    // backslash counts as a separator too.
    EXPECT_EQ(output_path("a/b/x.pptx", "S"), "a/b/x_S.pptx");
    EXPECT_EQ(output_path("../in/ax", "S"), "../in/_S.pptx") << "never into the folder's name";
    EXPECT_EQ(output_path("C:\\d\\ax", "S"), "C:\\d\\_S.pptx");
}

// Takes one job after another through the points where it can fail: the suffix request, loading,
// and creating the output. All use the same folder, so the checks at the end cover what any of
// them left behind.
TEST_F(job_test, failures_end_the_job_where_they_occur_and_never_write_the_input)
{
    testing::write_deck(path("in.pptx"), {slide_xml(text_box("<a:p>" + run_xml("x") + "</a:p>"))});
    const std::string input = testing::read_file(path("in.pptx"));

    // The output-name request fails: nothing is loaded or written.
    job.answer = [](const std::string&) -> std::string { throw translation_error("service unreachable"); };
    EXPECT_THROW(change_format(job.context, path("in.pptx")), translation_error);
    EXPECT_EQ(job.console.str(), "");

    // Loading fails.
    job.answer = [](const std::string& text) { return text; };
    // The suffix is answered this time, so the job gets as far as loading the missing file and
    // fails there.
    EXPECT_THROW(change_format(job.context, path("missing.pptx")), pptx::pptx_error);
    EXPECT_EQ(job.console.str(), "");

    // The copy cannot be saved (a folder in the way, a name too long): the job fails before any run is sent,
    // and no partial file remains.
    std::vector<std::string> sent;
    job.answer = [&sent](const std::string& text) {
        sent.push_back(text);
        return text == "已翻译" ? std::string("S/../../x") : text;
    };
    // The suffix "S/../../x" loses its slashes and becomes "S....x", so the copy would be
    // in_S....x.pptx inside the same folder. A directory of that name blocks it.
    fs::create_directory(path("in_S....x.pptx"));
    EXPECT_THROW(change_format(job.context, path("in.pptx")), pptx::pptx_error);
    job.answer = [&sent](const std::string& text) {
        sent.push_back(text);
        // 300 characters exceed the 255 that common file systems allow for one name, so the output
        // cannot be created.
        return text == "已翻译" ? std::string(300, 'S') : text;
    };
    EXPECT_THROW(change_format(job.context, path("in.pptx")), pptx::pptx_error);
    // One suffix request from each of the two jobs and no run text: the output is tried before
    // translation starts, so no work is spent on a copy that cannot be saved.
    EXPECT_EQ(sent, (std::vector<std::string>{"已翻译", "已翻译"})) << "no run was sent";
    EXPECT_EQ(job.console.str(), "");
    EXPECT_TRUE(job.boxes.empty());
    EXPECT_EQ(testing::read_file(path("in.pptx")), input);
    // A hidden entry adds 100 instead of 1, so a single leftover temporary file breaks the count
    // whatever else the folder holds.
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        entries += entry.path().filename().string()[0] == '.' ? 100 : 1;
    EXPECT_EQ(entries, 2u) << "the input and the folder in the way, no temporary file";
}

} // namespace
} // namespace velmora
