#include "deck_builder.hpp"
#include "frame_layout.hpp"
#include "text_engine.hpp"

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace velmora {
namespace {

// Whether Qt finds Calibri's metric-compatible stand-in (Debian's fonts-crosextra-carlito).
bool has_metric_compatible_fonts()
{
    return QFontInfo(QFont("Calibri")).family() == "Carlito";
}

// The frames of the corpus for which PowerPoint itself stored a font scale. Left out: the three of
// unstructured-sample-presentation.pptx, which Google Slides wrote (its scale is Google's), and the seven Arabic
// titles of poi-stress022.pptx, whose script PowerPoint sets in a font with no metric-compatible match here
// (computed 97.5 % with 20 %, stored 90 %).
TEST(powerpoint_figures, the_computed_scale_is_within_one_step_of_powerpoints)
{
    const std::string corpus = testing::corpus_folder();
    if (corpus.empty())
        GTEST_SKIP() << "the shared corpus (../shared/corpus beside the source tree) is absent";
    if (!has_metric_compatible_fonts())
        GTEST_SKIP() << "Calibri's metric-compatible font (fonts-crosextra-carlito) is not installed: "
                        "bash scripts/setup.sh installs it";
    struct case_row
    {
        std::string file;
        size_t slide;
        std::string shape;
    };
    const std::vector<case_row> rows = {
        {"poi-60810.pptx", 6, "Title 1"},
        {"poi-60810.pptx", 10, "Content Placeholder 2"},
        {"poi-60810.pptx", 18, "Content Placeholder 3"},
        {"poi-aascu.org_workarea_downloadasset.aspx_id=5864.pptx", 17, "Content Placeholder 2"},
        {"poi-aascu.org_workarea_downloadasset.aspx_id=5864.pptx", 18, "Rectangle 2"},
    };
    const auto measure = qt_text_measurer();
    for (const auto& row : rows) {
        pptx::presentation deck = pptx::load_presentation(corpus + "/pptx/" + row.file);
        std::optional<pptx::text_frame> frame;
        for (const auto& shape : pptx::top_level_shapes(pptx::slides(deck).at(row.slide - 1))) {
            const pugi::xml_node name = shape.node.child("p:nvSpPr").child("p:cNvPr");
            if (row.shape == name.attribute("name").value())
                frame = pptx::shape_text_frame(shape);
        }
        ASSERT_TRUE(frame) << row.file << " slide " << row.slide << " " << row.shape;
        const pugi::xml_node stored = frame->body.child("a:bodyPr").child("a:normAutofit");
        const int powerpoint = stored.attribute("fontScale").as_int(100000);
        const auto layout = layout::describe_frame(*frame);
        ASSERT_TRUE(layout) << row.file << " slide " << row.slide;
        const pptx::autofit_scale computed = layout::fit_frame(*layout, measure);
        EXPECT_LE(std::abs(computed.font_scale - powerpoint), 7500)
            << row.file << " slide " << row.slide << " " << row.shape << ": PowerPoint " << powerpoint << "/"
            << stored.attribute("lnSpcReduction").as_int() << ", computed " << computed.font_scale << "/"
            << computed.line_reduction;
    }
}

} // namespace
} // namespace velmora

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
