#include "deck_builder.hpp"
#include "fixed_width_measurer.hpp"
#include "frame_layout.hpp"
#include "temp_folder_test.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace velmora::layout {
namespace {

using namespace pptx;

using velmora::testing::fixed_width_measurer;

font_face test_font(double size)
{
    font_face font;
    font.family = "Test";
    font.size = size;
    return font;
}

frame_layout box(double width, double height, bool wrap, std::vector<paragraph_layout> paragraphs)
{
    frame_layout frame;
    frame.width = width;
    frame.height = height;
    frame.wrap = wrap;
    frame.paragraphs = std::move(paragraphs);
    return frame;
}

std::shared_ptr<const std::vector<tab_stop>> stops(std::vector<tab_stop> list)
{
    return std::make_shared<const std::vector<tab_stop>>(std::move(list));
}

paragraph_layout paragraph(const std::string& text, double size = 10)
{
    paragraph_layout p;
    p.spans.push_back({text, test_font(size)});
    p.end_font.size = size;
    return p;
}

TEST(fit_frame, takes_the_largest_scale_then_the_smallest_reduction_that_fits)
{
    struct case_row
    {
        std::string name;
        frame_layout frame;
        int font_scale, line_reduction;
    };
    frame_layout empty_line_below;
    empty_line_below.paragraphs = {paragraph("a"), paragraph("")};
    empty_line_below.paragraphs[1].spans.clear();
    empty_line_below.paragraphs[1].end_font.size = 40; // an empty paragraph takes the height of its end mark
    empty_line_below.width = 100;
    empty_line_below.height = 59;
    frame_layout fixed_spacing = box(100, 30, true, {paragraph("a"), paragraph("b")});
    for (auto& p : fixed_spacing.paragraphs)
        p.line_spacing = {true, 20}; // exact spacing scales with the font: 2 x 20 pt x 70 % fit 30 pt
    // At 125 % PowerPoint's line is 12 x (1 + 0.25 x 0.9) = 14.7 pt, not 15.
    frame_layout spaced = box(100, 14.7, true, {paragraph("aaaa")});
    spaced.paragraphs[0].line_spacing = {false, 1.25};
    frame_layout title = box(100, 11, true, {paragraph("aaaa")}); // 12 pt of text: 10.8 pt at 90 %
    title.title = true;
    frame_layout long_title = title;
    long_title.height = 9;
    frame_layout broken = box(100, 30, true, {paragraph("a")});
    broken.paragraphs[0].spans.push_back({"\n", test_font(10)});
    broken.paragraphs[0].spans.push_back({"b", test_font(10)});
    const std::vector<case_row> rows = {
        {"fits as it is", box(100, 30, true, {paragraph("aaaa")}), 100000, 0},
        {"a tenth less line spacing suffices", box(100, 11.5, true, {paragraph("aaaa")}), 100000, 10000},
        {"scale and the most reduction", box(100, 9, true, {paragraph("aaaa")}), 92500, 20000},
        {"smaller text wraps to fewer lines", box(20, 30, true, {paragraph("aa aa aa aa")}), 77500, 0},
        {"without wrapping the widest line must fit", box(20, 100, false, {paragraph("aaaaaaaaaa")}), 40000, 0},
        {"a line break makes a line", broken, 100000, 0},
        {"an empty paragraph sized by its end mark", empty_line_below, 100000, 10000},
        {"fits at no scale", box(100, 1, true, {paragraph("aaaa")}), 25000, 20000},
        {"exact line spacing", fixed_spacing, 70000, 0},
        {"spacing above single adds nine tenths of its share", spaced, 100000, 0},
        {"a title goes from 100 % straight to 90 %, as PowerPoint shrinks titles", title, 90000, 0},
        {"a title that 90 % does not fit goes on down the grid below 90 %", long_title, 85000, 20000},
    };
    for (const auto& row : rows) {
        const autofit_scale scale = fit_frame(row.frame, fixed_width_measurer());
        EXPECT_EQ(scale.font_scale, row.font_scale) << row.name;
        EXPECT_EQ(scale.line_reduction, row.line_reduction) << row.name;
    }
}

TEST(fit_frame, a_hanging_bullet_and_spacing_between_paragraphs_count)
{
    // 40 pt of room less a 10 pt margin: "aaaaaa" (30 pt) fits one line only when the text starts at the margin.
    frame_layout frame = box(40, 12, true, {paragraph("aaaaaa")});
    frame.paragraphs[0].margin = 10;
    frame.paragraphs[0].indent = -10;
    frame.paragraphs[0].bullet = "*";
    frame.paragraphs[0].bullet_font = test_font(10); // "* " is 10 pt: it hangs in the indent
    EXPECT_EQ(fit_frame(frame, fixed_width_measurer()).font_scale, 100000);
    frame.paragraphs[0].bullet_font.size = 20; // 20 pt: it pushes the first line's text 10 pt right
    EXPECT_LT(fit_frame(frame, fixed_width_measurer()).font_scale, 100000);

    frame_layout spaced = box(100, 36, true, {paragraph("a"), paragraph("b")});
    spaced.paragraphs[1].before = {true, 12};
    EXPECT_EQ(fit_frame(spaced, fixed_width_measurer()).font_scale, 100000) << "12 + 12 + 12 points";
    // Space before the first paragraph and after the last takes no room.
    spaced.paragraphs[0].before = {true, 30};
    spaced.paragraphs[1].after = {true, 30};
    EXPECT_EQ(fit_frame(spaced, fixed_width_measurer()).font_scale, 100000);
}

TEST(fit_frame, margins_tabs_and_long_words_take_the_room_powerpoint_gives_them)
{
    struct case_row
    {
        std::string name;
        frame_layout frame;
        int font_scale, line_reduction;
    };
    // Every character 5 pt wide and every line 12 pt high at 10 pt.
    frame_layout right_margin = box(100, 12, true, {paragraph("aaaaaaaaaaaaaaaa")}); // 80 pt
    right_margin.paragraphs[0].right_margin = 30; // 70 pt of room: 85 % puts it on one line
    frame_layout tab_stop = box(100, 12, true, {paragraph("a\tb")});
    tab_stop.paragraphs[0].tabs = stops({{90, 'l'}}); // "b" starts at 90 and ends at 95
    frame_layout far_tab = tab_stop;
    far_tab.paragraphs[0].tabs = stops({{98, 'l'}}); // "b" ends past the edge until 40 %: it takes a line of its own
    frame_layout right_tab = tab_stop;
    right_tab.paragraphs[0].tabs = stops({{100, 'r'}}); // "b" ends at the stop
    frame_layout default_tabs = box(100, 12, true, {paragraph("a\tb")});
    default_tabs.paragraphs[0].default_tab = 96; // "b" from 96 to 101: past the edge until 77.5 %
    // 90 pt of text and a blank, then a tab to 120 pt: it starts the second line, where it goes to 10 pt.
    frame_layout carried_tab = box(100, 24, true, {paragraph("aaaaaaaaaaaaaaaaa \tbbbbbbbbbbbbbbbb")});
    carried_tab.paragraphs[0].tabs = stops({{10, 'l'}, {120, 'l'}});
    frame_layout long_word = box(20, 36, true, {paragraph("aaaaaaaaaaaa")}); // 60 pt: three lines of 4 letters
    frame_layout long_word_tight = box(20, 24, true, {paragraph("aaaaaaaaaaaa")});
    const std::vector<case_row> rows = {
        {"the right margin narrows every line", right_margin, 85000, 0},
        {"a tab goes to the next stop", tab_stop, 100000, 0},
        {"text after a tab past the edge wraps", far_tab, 62500, 20000}, // two lines: 2 x 12 x 62.5 % x 80 %
        {"a right stop ends the text there", right_tab, 100000, 0},
        {"beyond the stops, multiples of the default size", default_tabs, 77500, 0},
        {"a tab that starts a line is measured from the line's start", carried_tab, 100000, 0},
        {"a word wider than a line breaks between whole characters", long_word, 100000, 0},
        // Three lines of four letters until 85 %, of five from 77.5 %: 3 x 12 x 77.5 % x 80 % fit 24 pt.
        {"and shrinks only as far as its letters need", long_word_tight, 77500, 20000},
    };
    for (const auto& row : rows) {
        const autofit_scale scale = fit_frame(row.frame, fixed_width_measurer());
        EXPECT_EQ(scale.font_scale, row.font_scale) << row.name;
        EXPECT_EQ(scale.line_reduction, row.line_reduction) << row.name;
    }
}

// Input that is valid but absurd costs no more than a frame that fits: a word needs at most a line per character,
// counting stops at the bottom of the box, every number is held within the format's bounds before it is used.
TEST(fit_frame, degenerate_frames_finish_at_once)
{
    const auto timed = [](const frame_layout& frame) {
        const auto started = std::chrono::steady_clock::now();
        const autofit_scale scale = fit_frame(frame, fixed_width_measurer());
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
        return scale;
    };
    std::string words;
    for (int i = 0; i < 3000; ++i)
        words += "word ";
    frame_layout no_room = box(1.0 / 12700, 100, true, {paragraph(words)}); // 1 EMU inside the insets
    EXPECT_EQ(timed(no_room).font_scale, 25000);
    frame_layout margin = box(100, 100, true, {paragraph(words)});
    margin.paragraphs[0].margin = 100 - 0.01 / 12700; // a margin 0.01 EMU short of the width
    EXPECT_EQ(timed(margin).font_scale, 25000);
    frame_layout many_runs = box(400, 300, true, {paragraph("")});
    many_runs.paragraphs[0].spans.clear();
    for (int i = 0; i < 20000; ++i)
        many_runs.paragraphs[0].spans.push_back({"r" + std::to_string(i) + " ", test_font(10)});
    EXPECT_EQ(timed(many_runs).font_scale, 25000);
    // 100,000 tabs through 10,000 stops a point apart: about 400 to a line, far more lines than fit.
    frame_layout many_tabs = box(400, 300, true, {paragraph(std::string(100000, '\t'))});
    std::vector<tab_stop> every_point;
    for (int i = 1; i <= 10000; ++i)
        every_point.push_back({static_cast<double>(i), 'l'});
    many_tabs.paragraphs[0].tabs = stops(every_point);
    EXPECT_EQ(timed(many_tabs).font_scale, 25000);
}

// How PowerPoint showed the original decides the room for the copy.
TEST(fit_copy, the_original_calibrates_the_room_where_powerpoint_showed_it_fitting)
{
    // The model finds the original two lines (24 pt) too tall for 20 pt; PowerPoint grew the shape to it.
    frame_layout original = box(100, 20, true, {paragraph("aaaa"), paragraph("bbbb")});
    original.shown.kind = shown_fit::grown;
    EXPECT_EQ(fit_copy(original, &original, fixed_width_measurer()).font_scale, 100000)
        << "the original text keeps its size";
    frame_layout grown = original; // the copy: each line twice as long, wrapping at 100 pt
    grown.paragraphs = {paragraph("aaaa aaaa aaaa aaaa aaaa"), paragraph("bbbb bbbb bbbb bbbb bbbb")};
    const autofit_scale calibrated = fit_copy(grown, &original, fixed_width_measurer());
    // One line for each paragraph from 82.5 %, 77.5 % on PowerPoint's grid: 2 x 12 x 77.5 % fit the original's 24 pt,
    // not the box's 20.
    EXPECT_EQ(calibrated.font_scale, 77500) << "it shrinks as far as its growth needs, into the original's room";

    frame_layout overflowing = original;
    overflowing.shown.kind = shown_fit::none; // no autofit: the original may truly overflow
    EXPECT_EQ(fit_copy(overflowing, &overflowing, fixed_width_measurer()).font_scale,
              fit_frame(overflowing, fixed_width_measurer()).font_scale);
    EXPECT_LT(fit_copy(overflowing, &overflowing, fixed_width_measurer()).font_scale, 100000) << "into its box";
    // Without wrapping, the width too: PowerPoint grew the box to "aaaaaaaa" (40 pt), the model gives it 30 pt.
    frame_layout label = box(30, 12, false, {paragraph("aaaaaaaa")});
    label.shown.kind = shown_fit::grown;
    frame_layout longer = label;
    longer.paragraphs = {paragraph("aaaaaaaaaaaaaaaa")}; // twice as long: half the size in the original's 40 pt
    EXPECT_EQ(fit_copy(longer, &label, fixed_width_measurer()).font_scale, 47500);
    EXPECT_EQ(fit_frame(longer, fixed_width_measurer()).font_scale, 32500) << "into the box, it would be less";

    frame_layout shrunk = original;
    shrunk.shown = {shown_fit::shrunk, {50000, 0}}; // PowerPoint showed it at half size: it fits there
    EXPECT_EQ(fit_copy(shrunk, &shrunk, fixed_width_measurer()).font_scale, 92500);
}

TEST(fit_copy, a_stored_fit_that_shows_no_fitting_text_calibrates_nothing)
{
    // PowerPoint stores 90 % for a title whose text overflows there: 12 pt at 90 % is 10.8 pt, in 9 pt.
    frame_layout title = box(100, 9, true, {paragraph("aaaa")});
    title.title = true;
    title.shown = {shown_fit::shrunk, {90000, 0}};
    const autofit_scale fitted = fit_copy(title, &title, fixed_width_measurer());
    EXPECT_EQ(fitted.font_scale, 85000) << "into its box, not the overflow's room";
    EXPECT_EQ(fitted.line_reduction, 20000);
    // Another stored pair is PowerPoint's fit: the room the text takes at 100 % with a tenth less spacing (10.8 pt)
    // holds it at 90 %.
    title.shown = {shown_fit::shrunk, {100000, 10000}};
    EXPECT_EQ(fit_copy(title, &title, fixed_width_measurer()).font_scale, 90000);

    // A box marked grown to its text but lower than most of one line of it was never grown to it.
    frame_layout low = box(100, 6, true, {paragraph("aaaa")});
    low.shown.kind = shown_fit::grown;
    EXPECT_EQ(fit_copy(low, &low, fixed_width_measurer()).font_scale,
              fit_frame(low, fixed_width_measurer()).font_scale);
    EXPECT_LT(fit_copy(low, &low, fixed_width_measurer()).font_scale, 100000);
}

// A deck whose slide inherits from a layout, a master with a theme, and presentation.xml's default text style.
class inheritance_test : public velmora::testing::temp_folder_test
{
protected:
    std::string master_extra =
        R"(<p:txStyles><p:titleStyle><a:lvl1pPr><a:defRPr sz="4400" cap="all"><a:latin typeface="+mj-lt"/></a:defRPr></a:lvl1pPr></p:titleStyle>)"
        R"(<p:bodyStyle><a:lvl1pPr marL="342900" indent="-342900"><a:buChar char="•"/><a:defRPr sz="3200"><a:latin typeface="+mn-lt"/></a:defRPr></a:lvl1pPr>)"
        R"(<a:lvl2pPr marL="742950"><a:defRPr sz="2800"/></a:lvl2pPr></p:bodyStyle>)"
        R"(<p:otherStyle><a:lvl1pPr><a:defRPr sz="1000"/></a:lvl1pPr></p:otherStyle></p:txStyles>)";
    std::string layout_shapes =
        R"(<p:sp><p:nvSpPr><p:cNvPr id="2" name="Body"/><p:cNvSpPr/><p:nvPr><p:ph type="dt" idx="13"/></p:nvPr></p:nvSpPr>)"
        R"(<p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="2540000" cy="1270000"/></a:xfrm></p:spPr>)"
        R"(<p:txBody><a:bodyPr lIns="0" tIns="0"/><a:lstStyle><a:lvl1pPr><a:defRPr sz="2400"/></a:lvl1pPr></a:lstStyle><a:p/></p:txBody></p:sp>)";
    std::string master_shapes =
        R"(<p:sp><p:nvSpPr><p:cNvPr id="2" name="Title"/><p:cNvSpPr/><p:nvPr><p:ph type="title"/></p:nvPr></p:nvSpPr>)"
        R"(<p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1270000" cy="635000"/></a:xfrm></p:spPr>)"
        R"(<p:txBody><a:bodyPr/><a:lstStyle/><a:p/></p:txBody></p:sp>)"
        R"(<p:sp><p:nvSpPr><p:cNvPr id="3" name="Body"/><p:cNvSpPr/><p:nvPr><p:ph type="body" idx="1"/></p:nvPr></p:nvSpPr>)"
        R"(<p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1270000" cy="1270000"/></a:xfrm></p:spPr><p:txBody><a:bodyPr rIns="0"/><a:lstStyle><a:lvl1pPr><a:defRPr b="1"/></a:lvl1pPr></a:lstStyle><a:p/></p:txBody></p:sp>)";
    std::string default_style =
        R"(<p:defaultTextStyle><a:lvl1pPr><a:defRPr sz="2000" i="1"/></a:lvl1pPr></p:defaultTextStyle>)";

    std::optional<frame_layout> describe(const std::string& shape_xml)
    {
        const std::string p_ns =
            R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main")";
        const std::string rels_head =
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
        const std::string rel_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
        auto parts = velmora::testing::deck_parts({velmora::testing::slide_xml(shape_xml)});
        for (auto& [name, content] : parts) {
            if (name == "ppt/presentation.xml")
                content.replace(content.find("</p:presentation>"), 17, default_style + "</p:presentation>");
        }
        parts.emplace_back("ppt/slides/_rels/slide1.xml.rels",
                           rels_head + R"(<Relationship Id="rId1" Type=")" + rel_type +
                               R"(slideLayout" Target="../slideLayouts/slideLayout1.xml"/></Relationships>)");
        parts.emplace_back("ppt/slideLayouts/slideLayout1.xml", "<p:sldLayout" + p_ns + "><p:cSld><p:spTree>" +
                                                                    layout_shapes +
                                                                    "</p:spTree></p:cSld></p:sldLayout>");
        parts.emplace_back("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
                           rels_head + R"(<Relationship Id="rId1" Type=")" + rel_type +
                               R"(slideMaster" Target="../slideMasters/slideMaster1.xml"/></Relationships>)");
        parts.emplace_back("ppt/slideMasters/slideMaster1.xml", "<p:sldMaster" + p_ns + "><p:cSld><p:spTree>" +
                                                                    master_shapes + "</p:spTree></p:cSld>" +
                                                                    master_extra + "</p:sldMaster>");
        parts.emplace_back("ppt/slideMasters/_rels/slideMaster1.xml.rels",
                           rels_head + R"(<Relationship Id="rId1" Type=")" + rel_type +
                               R"(theme" Target="../theme/theme1.xml"/></Relationships>)");
        parts.emplace_back(
            "ppt/theme/theme1.xml",
            R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:themeElements><a:fontScheme name="x">)"
            R"(<a:majorFont><a:latin typeface="Cambria"/><a:ea typeface=""/></a:majorFont>)"
            R"(<a:minorFont><a:latin typeface="Calibri"/><a:ea typeface=""/><a:cs typeface=""/>)"
            R"(<a:font script="Arab" typeface="Times New Roman"/><a:font script="Hans" typeface="SimSun"/></a:minorFont>)"
            R"(</a:fontScheme></a:themeElements></a:theme>)");
        velmora::testing::write_zip(path("styled.pptx"), parts);
        deck = load_presentation(path("styled.pptx"));
        return describe_frame(*shape_text_frame(top_level_shapes(slides(deck)[0])[0]));
    }

    presentation deck;
};

std::string placeholder(const std::string& ph, const std::string& paragraphs, const std::string& sp_pr = "<p:spPr/>",
                        const std::string& list_style = "<a:lstStyle/>", const std::string& body = "<a:bodyPr/>")
{
    return R"(<p:sp><p:nvSpPr><p:cNvPr id="5" name="x"/><p:cNvSpPr/><p:nvPr>)" + ph + "</p:nvPr></p:nvSpPr>" + sp_pr +
           "<p:txBody>" + body + list_style + paragraphs + "</p:txBody></p:sp>";
}

TEST_F(inheritance_test, each_property_comes_from_the_nearest_source_along_the_chain)
{
    struct case_row
    {
        std::string name;
        std::string shape;
        std::string family;
        double size;
        bool bold, italic; // italic comes from the default text style's first level, at the end of every chain
    };
    const std::string run = "<a:p><a:r><a:t>x</a:t></a:r></a:p>";
    const std::string box =
        R"(<p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1270000" cy="1270000"/></a:xfrm></p:spPr>)";
    const std::vector<case_row> rows = {
        {"the run's own properties",
         placeholder(R"(<p:ph type="body" idx="13"/>)",
                     R"(<a:p><a:r><a:rPr sz="1100"><a:latin typeface="Arial"/></a:rPr><a:t>x</a:t></a:r></a:p>)"),
         "Arial", 11, true, true},
        {"the shape's list style",
         placeholder(R"(<p:ph type="body" idx="13"/>)", run, "<p:spPr/>",
                     R"(<a:lstStyle><a:lvl1pPr><a:defRPr sz="1300"/></a:lvl1pPr></a:lstStyle>)"),
         "Calibri", 13, true, true},
        {"the layout's placeholder, matched by idx", placeholder(R"(<p:ph type="body" idx="13"/>)", run), "Calibri", 24,
         true, true},
        {"the master's body placeholder and body style", placeholder(R"(<p:ph idx="7"/>)", run), "Calibri", 32, true,
         true},
        {"the body style's second level",
         placeholder(R"(<p:ph idx="7"/>)", R"(<a:p><a:pPr lvl="1"/><a:r><a:t>x</a:t></a:r></a:p>)"), "Calibri", 28,
         false, false},
        {"the title style and the theme's heading font", placeholder(R"(<p:ph type="ctrTitle"/>)", run), "Cambria", 44,
         false, true},
        {"a text box: the default text style, not the master's other style", placeholder("", run, box), "Calibri", 20,
         false, true},
    };
    for (const auto& row : rows) {
        const auto layout = describe(row.shape);
        ASSERT_TRUE(layout) << row.name;
        const font_face& font = layout->paragraphs[0].spans[0].font;
        EXPECT_EQ(font.family, row.family) << row.name;
        EXPECT_EQ(font.size, row.size) << row.name;
        EXPECT_EQ(font.bold, row.bold) << row.name;
        EXPECT_EQ(font.italic, row.italic) << row.name;
    }
    const auto title = describe(placeholder(R"(<p:ph type="title"/>)", run));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->paragraphs[0].spans[0].font.caps, "all") << "capitals are wider: they are measured as drawn";
    default_style.clear();
    const auto bare = describe(placeholder("", run, box));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->paragraphs[0].spans[0].font.size, 18) << "18 pt when nothing says";
}

TEST_F(inheritance_test, the_box_insets_and_bullets_are_inherited_and_odd_frames_are_left_alone)
{
    // No box of its own: the layout's placeholder (200 x 100 pt) with its insets (left and top 0), the master's
    // right inset (0) and the default bottom one (3.6 pt).
    auto layout = describe(placeholder(R"(<p:ph type="body" idx="13"/>)", "<a:p><a:r><a:t>x</a:t></a:r></a:p>"));
    ASSERT_TRUE(layout);
    EXPECT_DOUBLE_EQ(layout->width, 200);
    EXPECT_DOUBLE_EQ(layout->height, 100 - 3.6);
    EXPECT_EQ(layout->paragraphs[0].bullet, "•");
    EXPECT_DOUBLE_EQ(layout->paragraphs[0].margin, 27);
    EXPECT_DOUBLE_EQ(layout->paragraphs[0].indent, -27);

    // The title finds its box on the master (100 x 50 pt), less the default insets.
    layout = describe(placeholder(R"(<p:ph type="title"/>)", "<a:p><a:r><a:t>x</a:t></a:r></a:p>"));
    ASSERT_TRUE(layout);
    EXPECT_DOUBLE_EQ(layout->width, 100 - 14.4);
    EXPECT_DOUBLE_EQ(layout->height, 50 - 7.2);
    EXPECT_EQ(layout->paragraphs[0].bullet, "");

    const std::string box =
        R"(<p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1270000" cy="1270000"/></a:xfrm></p:spPr>)";
    for (const char* body : {R"(<a:bodyPr vert="eaVert"/>)", R"(<a:bodyPr numCol="2"/>)"})
        EXPECT_FALSE(describe(placeholder("", "<a:p/>", box, "<a:lstStyle/>", body))) << body;
    EXPECT_FALSE(describe(placeholder("", "<a:p/>"))) << "a text box without a size";
}

TEST_F(inheritance_test, each_script_has_its_typeface_and_spacing_margins_and_tabs_come_along_the_chain)
{
    const std::string box =
        R"(<p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="2540000" cy="1270000"/></a:xfrm></p:spPr>)";
    auto layout = describe(placeholder(
        "",
        R"(<a:p><a:pPr marR="127000" defTabSz="457200"><a:lnSpc><a:spcPts val="2160"/></a:lnSpc>)"
        R"(<a:spcBef><a:spcPct val="50000"/></a:spcBef><a:tabLst><a:tab pos="1270000" algn="r"/>)"
        R"(<a:tab pos="254000"/></a:tabLst></a:pPr>)"
        R"(<a:r><a:rPr lang="zh-CN" sz="4000"><a:ea typeface="Microsoft YaHei"/><a:sym typeface="Wingdings"/></a:rPr>)"
        R"(<a:t>中文标题文字示例</a:t></a:r><a:r><a:rPr lang="ar-SA" altLang="en-US"/><a:t>نص</a:t></a:r></a:p>)",
        box));
    ASSERT_TRUE(layout);
    const paragraph_layout& paragraph = layout->paragraphs[0];
    EXPECT_DOUBLE_EQ(paragraph.right_margin, 10);
    EXPECT_DOUBLE_EQ(paragraph.default_tab, 36);
    ASSERT_TRUE(paragraph.tabs);
    ASSERT_EQ(paragraph.tabs->size(), 2u);
    EXPECT_DOUBLE_EQ((*paragraph.tabs)[0].position, 20) << "in order of position";
    EXPECT_EQ((*paragraph.tabs)[1].alignment, 'r');
    EXPECT_TRUE(paragraph.line_spacing.in_points);
    EXPECT_DOUBLE_EQ(paragraph.line_spacing.value, 21.6);
    EXPECT_DOUBLE_EQ(paragraph.before.value, 0.5);

    const font_face& chinese = paragraph.spans[0].font;
    EXPECT_EQ(chinese.family, "Calibri") << "the theme's body font for Latin text";
    EXPECT_EQ(chinese.east_asian, "Microsoft YaHei");
    EXPECT_EQ(chinese.symbol, "Wingdings");
    EXPECT_EQ(chinese.language, "zh-CN");
    const font_face& arabic = paragraph.spans[1].font;
    EXPECT_EQ(arabic.complex, "") << "none of its own: the theme's font for the script stands in";
    ASSERT_TRUE(arabic.script_fonts);
    EXPECT_EQ(arabic.script_fonts->at("Arab"), "Times New Roman");
    EXPECT_EQ(arabic.language, "ar-SA");
}

TEST_F(inheritance_test, long_inherited_attributes_are_shared_by_every_span_not_copied)
{
    std::string stops;
    for (int i = 1; i <= 20000; ++i)
        stops += R"(<a:tab pos=")" + std::to_string(i * 127) + R"("/>)";
    master_extra = R"(<p:txStyles><p:bodyStyle><a:lvl1pPr><a:tabLst>)" + stops + R"(</a:tabLst><a:defRPr lang=")" +
                   std::string(1 << 20, 'x') + R"("><a:latin typeface=")" + std::string(1 << 20, 'F') +
                   R"("/></a:defRPr></a:lvl1pPr></p:bodyStyle></p:txStyles>)";
    std::string paragraphs;
    for (int i = 0; i < 2000; ++i)
        paragraphs += "<a:p><a:r><a:t>run " + std::to_string(i) + "\tafter</a:t></a:r></a:p>";
    const auto started = std::chrono::steady_clock::now();
    const auto layout = describe(placeholder(R"(<p:ph type="body" idx="1"/>)", paragraphs));
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->paragraphs.size(), 2000u);
    const font_face& first = layout->paragraphs.front().spans[0].font;
    const font_face& last = layout->paragraphs.back().spans[0].font;
    EXPECT_EQ(first.language.str().size(), 1u << 20);
    EXPECT_EQ(&first.language.str(), &last.language.str()) << "one string for every span";
    EXPECT_EQ(&first.family.str(), &last.family.str());
    ASSERT_TRUE(layout->paragraphs.front().tabs);
    EXPECT_EQ(layout->paragraphs.front().tabs->size(), 20000u);
    EXPECT_EQ(layout->paragraphs.front().tabs, layout->paragraphs.back().tabs) << "one list for the level";
    fit_frame(*layout, fixed_width_measurer());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

TEST_F(inheritance_test, a_shape_lays_its_text_out_in_its_text_rectangle_and_exact_spacing_scales)
{
    // An inch square ellipse: its text rectangle is the square inside the circle, less the insets.
    const auto ellipse =
        describe(placeholder("", R"(<a:p><a:r><a:rPr sz="1400"/><a:t>Ellipse label text</a:t></a:r></a:p>)",
                             R"(<p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="914400"/></a:xfrm>)"
                             R"(<a:prstGeom prst="ellipse"><a:avLst/></a:prstGeom></p:spPr>)",
                             "<a:lstStyle/>", R"(<a:bodyPr anchor="ctr"/>)"));
    ASSERT_TRUE(ellipse);
    EXPECT_NEAR(ellipse->width, 646578.4 / 12700 - 14.4, 0.01);
    EXPECT_NEAR(ellipse->height, 646578.4 / 12700 - 7.2, 0.01);

    // A one-line frame 28 pt tall with exact 21.6 pt spacing: the line scales with the font, so the frame needs
    // 95 %, where an unscaled line never fitted and dropped to 25 % with 20 % less spacing.
    const auto exact = describe(
        placeholder("",
                    R"(<a:p><a:pPr><a:lnSpc><a:spcPts val="2160"/></a:lnSpc></a:pPr>)"
                    R"(<a:r><a:rPr sz="1800"/><a:t>Short label</a:t></a:r></a:p>)",
                    R"(<p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="2540000" cy="356616"/></a:xfrm></p:spPr>)",
                    "<a:lstStyle/>", R"(<a:bodyPr wrap="none"/>)"));
    ASSERT_TRUE(exact);
    const autofit_scale scale = fit_frame(*exact, fixed_width_measurer());
    EXPECT_EQ(scale.font_scale, 92500) << "95 % is no step of PowerPoint's";
    EXPECT_EQ(scale.line_reduction, 0);

    // Sizes and lengths beyond the format's bounds are held there: no overflow, no endless layout.
    const auto absurd = describe(placeholder(
        "", R"(<a:p><a:r><a:rPr sz="1e308"/><a:t>x</a:t></a:r><a:r><a:rPr sz="inf"/><a:t>y</a:t></a:r></a:p>)",
        R"(<p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="99999999999999999999" cy="99999999999999999999"/></a:xfrm></p:spPr>)"));
    ASSERT_TRUE(absurd);
    EXPECT_EQ(absurd->paragraphs[0].spans[0].font.size, 4000);
    EXPECT_EQ(absurd->paragraphs[0].spans[1].font.size, 18) << "not a number: as if it were not given";
    EXPECT_LT(absurd->width, 2147483648.0 / 12700);
    EXPECT_EQ(fit_frame(*absurd, fixed_width_measurer()).font_scale, 100000);
}

} // namespace
} // namespace velmora::layout
