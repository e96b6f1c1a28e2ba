#include "deck_builder.hpp"
#include "fixed_width_measurer.hpp"
#include "frame_layout.hpp"
#include "temp_folder_test.hpp"

#include <gtest/gtest.h>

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
    frame_layout fixed_spacing{100, 30, true, {paragraph("a"), paragraph("b")}};
    for (auto& p : fixed_spacing.paragraphs)
        p.line_spacing = {true, 20}; // points stand as given, whatever the scale
    frame_layout broken{100, 30, true, {paragraph("a")}};
    broken.paragraphs[0].spans.push_back({"\n", test_font(10)});
    broken.paragraphs[0].spans.push_back({"b", test_font(10)});
    const std::vector<case_row> rows = {
        {"fits as it is", {100, 30, true, {paragraph("aaaa")}}, 100000, 0},
        {"a tenth less line spacing suffices", {100, 11.5, true, {paragraph("aaaa")}}, 100000, 10000},
        {"scale and the most reduction", {100, 9, true, {paragraph("aaaa")}}, 92500, 20000},
        {"smaller text wraps to fewer lines", {20, 30, true, {paragraph("aa aa aa aa")}}, 80000, 0},
        {"without wrapping the widest line must fit", {20, 100, false, {paragraph("aaaaaaaaaa")}}, 40000, 0},
        {"a line break makes a line", broken, 100000, 0},
        {"an empty paragraph sized by its end mark", empty_line_below, 100000, 10000},
        {"fits at no scale", {100, 1, true, {paragraph("aaaa")}}, 25000, 20000},
        {"fixed line spacing", fixed_spacing, 25000, 20000},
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
    frame_layout frame{40, 12, true, {paragraph("aaaaaa")}};
    frame.paragraphs[0].margin = 10;
    frame.paragraphs[0].indent = -10;
    frame.paragraphs[0].bullet = "*";
    frame.paragraphs[0].bullet_font = test_font(10); // "* " is 10 pt: it hangs in the indent
    EXPECT_EQ(fit_frame(frame, fixed_width_measurer()).font_scale, 100000);
    frame.paragraphs[0].bullet_font.size = 20; // 20 pt: it pushes the first line's text 10 pt right
    EXPECT_LT(fit_frame(frame, fixed_width_measurer()).font_scale, 100000);

    frame_layout spaced{100, 36, true, {paragraph("a"), paragraph("b")}};
    spaced.paragraphs[1].before = {true, 12};
    EXPECT_EQ(fit_frame(spaced, fixed_width_measurer()).font_scale, 100000) << "12 + 12 + 12 points";
    // Space before the first paragraph and after the last takes no room.
    spaced.paragraphs[0].before = {true, 30};
    spaced.paragraphs[1].after = {true, 30};
    EXPECT_EQ(fit_frame(spaced, fixed_width_measurer()).font_scale, 100000);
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
            R"(<a:minorFont><a:latin typeface="Calibri"/><a:ea typeface=""/></a:minorFont></a:fontScheme></a:themeElements></a:theme>)");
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

} // namespace
} // namespace velmora::layout
