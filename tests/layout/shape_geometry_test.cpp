#include "shape_geometry.hpp"

#include <gtest/gtest.h>

namespace velmora::layout {
namespace {

// Each row worked out by hand from the preset's guides in presetShapeDefinitions.xml.
TEST(shape_geometry, the_text_rectangle_of_a_preset_follows_its_guides_and_adjustments)
{
    struct case_row
    {
        std::string preset;
        std::map<std::string, std::string> adjustments;
        double width, height;
        text_rectangle expected;
    };
    // cos 45 degrees of half the width: 457200 * 0.70710678 = 323289.2
    const double inner = 457200 - 323289.2;
    const std::vector<case_row> rows = {
        {"rect", {}, 914400, 457200, {0, 0, 914400, 457200}},
        {"ellipse", {}, 914400, 914400, {inner, inner, 914400 - inner, 914400 - inner}},
        {"wedgeEllipseCallout", {}, 914400, 914400, {inner, inner, 914400 - inner, 914400 - inner}},
        // x1 = w * 50000 / 200000, x3 = x1 + w / 2; from the middle down.
        {"triangle", {}, 914400, 914400, {228600, 457200, 685800, 914400}},
        // The shaft: from y1 = vc - h / 4 to y2, as far right as x1 + y1 * dx1 / hd2.
        {"rightArrow", {}, 1828800, 914400, {0, 228600, 1600200, 685800}},
        // Between the folds, above the tails: x2 = hc - w / 4, y2 = b - h * 16667 / 100000.
        {"ribbon2", {}, 1828800, 914400, {457200, 0, 1371600, 914400 - 152403.048}},
        // Corners of half the short side: il = ss / 2 * 0.29289.
        {"roundRect", {{"adj", "val 50000"}}, 914400, 457200, {66954.654, 66954.654, 847445.346, 390245.346}},
        {"roundRect", {}, 914400, 457200, {22318.67, 22318.67, 892081.33, 434881.33}}, // its default, 16667
        {"no such preset", {}, 914400, 457200, {0, 0, 914400, 457200}},
        // An adjustment far beyond its range is held by the preset's own pins.
        {"roundRect", {{"adj", "val 9999999999"}}, 914400, 457200, {66954.654, 66954.654, 847445.346, 390245.346}},
    };
    for (const auto& row : rows) {
        const text_rectangle got = preset_text_rectangle(row.preset, row.adjustments, row.width, row.height);
        EXPECT_NEAR(got.left, row.expected.left, 1) << row.preset;
        EXPECT_NEAR(got.top, row.expected.top, 1) << row.preset;
        EXPECT_NEAR(got.right, row.expected.right, 1) << row.preset;
        EXPECT_NEAR(got.bottom, row.expected.bottom, 1) << row.preset;
    }
}

TEST(shape_geometry, a_custom_geometry_carries_its_own_rectangle)
{
    pugi::xml_document document;
    document.load_string(R"(<a:custGeom xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:avLst/>)"
                         R"(<a:gdLst><a:gd name="q" fmla="*/ w 1 4"/><a:gd name="m" fmla="+- vc 0 10"/></a:gdLst>)"
                         R"(<a:rect l="q" t="m" r="r" b="b"/><a:pathLst/></a:custGeom>)");
    const text_rectangle got = custom_text_rectangle(document.first_child(), 1000, 400);
    EXPECT_DOUBLE_EQ(got.left, 250);
    EXPECT_DOUBLE_EQ(got.top, 190);
    EXPECT_DOUBLE_EQ(got.right, 1000);
    EXPECT_DOUBLE_EQ(got.bottom, 400);

    document.load_string(R"(<a:custGeom xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"/>)");
    const text_rectangle whole = custom_text_rectangle(document.first_child(), 1000, 400);
    EXPECT_DOUBLE_EQ(whole.right - whole.left, 1000) << "no rectangle: the whole box";
}

} // namespace
} // namespace velmora::layout
