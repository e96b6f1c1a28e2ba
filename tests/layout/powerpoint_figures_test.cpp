#include "deck_builder.hpp"
#include "frame_layout.hpp"
#include "text_engine.hpp"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>

namespace velmora {
namespace {

// Whether Qt finds Calibri's metric-compatible stand-in (Debian's fonts-crosextra-carlito).
bool has_metric_compatible_fonts()
{
    return QFontInfo(QFont("Calibri")).family() == "Carlito";
}

// Whether Qt finds Carlito and Liberation Sans, the twin and the stand-in that faces are measured in.
bool has_twin_and_stand_in_fonts()
{
    return has_metric_compatible_fonts() && QFontInfo(QFont("Liberation Sans")).family() == "Liberation Sans";
}

// Why the corpus figures cannot be worked out here, or "" when they can.
std::string why_figures_cannot_run(const std::string& corpus)
{
    if (corpus.empty())
        return "the shared corpus (../shared/corpus beside the source tree) is absent";
    if (!has_metric_compatible_fonts())
        return "Calibri's metric-compatible font (fonts-crosextra-carlito) is not installed: bash scripts/setup.sh "
               "installs it";
    return {};
}

// A deck of the corpus, loaded whole, and a frame of it found by its slide part and shape name.
struct corpus_frame
{
    std::string file;
    std::string slide; // the slide's part name
    std::string shape;
};

std::string name_of(const pptx::shape& shape)
{
    for (const char* properties : {"p:nvSpPr", "p:nvGraphicFramePr", "p:nvPicPr", "p:nvGrpSpPr"}) {
        if (const pugi::xml_node found = shape.node.child(properties).child("p:cNvPr"))
            return found.attribute("name").value();
    }
    return {};
}

// The frames of the corpus for which PowerPoint itself stored a font scale or a line-spacing reduction, in decks
// PowerPoint saved. Left out: the three of unstructured-sample-presentation.pptx, which Google Slides wrote (its
// scale is Google's). The model lays out the same original text and finds its own pair.
TEST(powerpoint_figures, the_computed_scale_follows_powerpoints_on_the_frames_it_shrank)
{
    const std::string corpus = testing::corpus_folder();
    if (const std::string why = why_figures_cannot_run(corpus); !why.empty())
        GTEST_SKIP() << why;
    const std::string aascu = "poi-aascu.org_workarea_downloadasset.aspx_id=5864.pptx";
    const std::vector<corpus_frame> rows = {
        {"poi-60810.pptx", "ppt/slides/slide6.xml", "Title 1"},
        {"poi-60810.pptx", "ppt/slides/slide10.xml", "Content Placeholder 2"},
        {"poi-60810.pptx", "ppt/slides/slide18.xml", "Content Placeholder 3"},
        {aascu, "ppt/slides/slide17.xml", "Content Placeholder 2"},
        {aascu, "ppt/slides/slide18.xml", "Rectangle 2"},
        {"poi-2411-Performance_Up.pptx", "ppt/slides/slide37.xml", "Content Placeholder 2"},
        // Arabic titles, which PowerPoint sets in the theme's font for Arabic.
        {"poi-stress022.pptx", "ppt/slides/slide14.xml", "Titre 1"},
        {"poi-stress022.pptx", "ppt/slides/slide20.xml", "Titre 1"},
        {"poi-stress022.pptx", "ppt/slides/slide21.xml", "Titre 1"},
        {"poi-stress022.pptx", "ppt/slides/slide22.xml", "Titre 1"},
        {"poi-stress022.pptx", "ppt/slides/slide36.xml", "Titre 1"},
        {"poi-stress022.pptx", "ppt/slides/slide43.xml", "Titre 1"},
        {"poi-stress022.pptx", "ppt/slides/slide44.xml", "Titre 1"},
    };
    const auto measure = qt_text_measurer();
    std::map<std::string, pptx::presentation> decks;
    int within_a_step = 0;
    int same_pair = 0;
    std::string table;
    for (const auto& row : rows) {
        auto [deck, added] = decks.try_emplace(row.file);
        if (added)
            deck->second = pptx::load_presentation(corpus + "/pptx/" + row.file);
        std::optional<pptx::text_frame> frame;
        for (const auto& part : deck->second.slides) {
            if (part->name != row.slide)
                continue;
            for (const auto& shape : pptx::top_level_shapes(pptx::slide_of(*part)))
                if (!frame && name_of(shape) == row.shape)
                    frame = pptx::shape_text_frame(shape);
        }
        ASSERT_TRUE(frame) << row.file << " " << row.slide << " " << row.shape;
        const pugi::xml_node stored = frame->body.child("a:bodyPr").child("a:normAutofit");
        const int scale = stored.attribute("fontScale").as_int(100000);
        const int reduction = stored.attribute("lnSpcReduction").as_int(0);
        const auto layout = layout::describe_frame(*frame);
        ASSERT_TRUE(layout) << row.file << " " << row.slide;
        const pptx::autofit_scale computed = layout::fit_frame(*layout, measure);
        // PowerPoint stops a title at 90 % even where its text overflows there; the program goes on until it fits.
        const bool title_past_90 = layout->title && scale == 90000 && reduction == 0 && computed.font_scale <= 90000;
        within_a_step += title_past_90 || std::abs(computed.font_scale - scale) <= 2500 ? 1 : 0;
        same_pair += title_past_90 || (computed.font_scale == scale && computed.line_reduction == reduction) ? 1 : 0;
        table += "  " + row.file + " " + row.slide + " " + row.shape + ": PowerPoint " + std::to_string(scale) + "/" +
                 std::to_string(reduction) + ", computed " + std::to_string(computed.font_scale) + "/" +
                 std::to_string(computed.line_reduction) + "\n";
    }
    EXPECT_GE(within_a_step, 10) << table;
    EXPECT_GE(same_pair, 5) << table;
    std::cout << within_a_step << " of " << rows.size() << " within one step, " << same_pair << " the same pair\n"
              << table;
}

// A bare a:normAutofit in a deck PowerPoint saved: PowerPoint found the text fitting at 100 %. The model may be
// off, but never by more than a step of PowerPoint's grid.
TEST(powerpoint_figures, frames_powerpoint_fitted_whole_keep_at_least_92_5_percent)
{
    const std::string corpus = testing::corpus_folder();
    if (const std::string why = why_figures_cannot_run(corpus); !why.empty())
        GTEST_SKIP() << why;
    const auto measure = qt_text_measurer();
    int frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus + "/pptx")) {
        const std::string application = testing::read_zip(entry.path().string())["docProps/app.xml"];
        if (application.find("<Application>Microsoft") == std::string::npos)
            continue;
        const pptx::presentation deck = pptx::load_presentation(entry.path().string());
        for (const auto& s : pptx::slides(deck)) {
            for (const auto& shape : pptx::top_level_shapes(s)) {
                const auto frame = pptx::shape_text_frame(shape);
                if (!frame)
                    continue;
                const pugi::xml_node stored = frame->body.child("a:bodyPr").child("a:normAutofit");
                if (!stored || stored.first_attribute())
                    continue;
                const auto layout = layout::describe_frame(*frame);
                if (!layout)
                    continue;
                ++frames;
                const pptx::autofit_scale computed = layout::fit_frame(*layout, measure);
                // A title's only step is 90 %.
                EXPECT_GE(computed.font_scale, layout->title ? 90000 : 92500)
                    << entry.path().filename() << " " << name_of(shape);
            }
        }
    }
    EXPECT_GT(frames, 10);
}

// Each character is measured in the typeface PowerPoint sets its script in, and a line is as tall as its fonts.
TEST(qt_measurer, each_script_in_its_typeface_and_lines_as_tall_as_their_fonts)
{
    if (QFontInfo(QFont("Noto Sans CJK SC")).family() != "Noto Sans CJK SC" ||
        QFontInfo(QFont("Times New Roman")).family() != "Liberation Serif")
        GTEST_SKIP() << "fonts-noto-cjk or fonts-liberation2 is not installed: bash scripts/setup.sh installs them";
    const auto measure = qt_text_measurer();
    layout::font_face face;
    face.family = "Calibri";
    face.size = 40;
    face.east_asian = "Noto Sans CJK SC";
    face.script_fonts = std::make_shared<std::map<std::string, std::string>>(
        std::map<std::string, std::string>{{"Hebr", "Times New Roman"}, {"Hans", "Carlito"}});
    const auto latin = measure.metrics("Title", face);
    EXPECT_NEAR(latin.height, 40 * 1.212, 0.01) << "PowerPoint's single spacing, not Carlito's 1.221 em";
    const auto chinese = measure.metrics("中文标题", face);
    EXPECT_GT(chinese.height, 40 * 1.4) << "a CJK font's lines are taller";
    EXPECT_NEAR(chinese.advance, 4 * 40, 1) << "four ideographs of one em";

    const std::string hebrew = "שלום";
    QFont serif("Times New Roman");
    serif.setPixelSize(256);
    const double in_serif = QFontMetricsF(serif).horizontalAdvance(QString::fromStdString(hebrew)) * 40 / 256;
    EXPECT_NEAR(measure.metrics(hebrew, face).advance, in_serif, 0.01) << "the theme's font for Hebrew";
    face.complex = "DejaVu Sans";
    EXPECT_GT(std::abs(measure.metrics(hebrew, face).advance - in_serif), 1) << "the run's own cs typeface first";

    // A symbol font's bullet is measured in that font, not in a fallback for its Latin letters.
    layout::font_face symbols = face;
    symbols.family = symbols.symbol = "Standard Symbols PS";
    QFont symbol_font("Standard Symbols PS");
    symbol_font.setPixelSize(256);
    EXPECT_NEAR(measure.metrics("\xEF\x82\xB7", symbols).advance,
                QFontMetricsF(symbol_font).horizontalAdvance(QChar(0xF0B7)) * 40 / 256, 0.5);
}

// Frames PowerPoint grew to their text fit it at 100 %: two paragraphs of Calibri at 18 pt in the 43.7 pt PowerPoint
// gave them. A typeface the system lacks is measured in the stand-in of its kind, the same on every machine.
TEST(qt_measurer, a_box_powerpoint_grew_holds_its_text_whole_and_a_missing_face_has_a_stand_in)
{
    if (!has_twin_and_stand_in_fonts())
        GTEST_SKIP()
            << "fonts-crosextra-carlito or fonts-liberation2 is not installed: bash scripts/setup.sh installs them";
    const auto measure = qt_text_measurer();
    layout::frame_layout grown;
    grown.width = 300;
    grown.height = 2 * 18 * 1.2135; // as PowerPoint stored it, less the insets
    for (const char* text : {"Azure Functions", "Durable workflows"}) {
        layout::paragraph_layout paragraph;
        layout::font_face calibri;
        calibri.family = "Calibri";
        calibri.size = 18;
        paragraph.spans.push_back({text, calibri});
        paragraph.end_font = calibri;
        grown.paragraphs.push_back(paragraph);
    }
    const pptx::autofit_scale scale = layout::fit_frame(grown, measure);
    EXPECT_EQ(scale.font_scale, 100000);
    EXPECT_EQ(scale.line_reduction, 0);

    layout::font_face segoe;
    segoe.family = "Segoe UI Semibold";
    segoe.size = 20;
    layout::font_face liberation = segoe;
    liberation.family = "Liberation Sans";
    EXPECT_DOUBLE_EQ(measure.metrics("Getting started", segoe).advance,
                     measure.metrics("Getting started", liberation).advance);
    layout::font_face consolas = segoe;
    consolas.family = "Consolas";
    // Liberation Mono's 0.6 em, times Consolas' width over it in the boxes PowerPoint grew.
    EXPECT_NEAR(measure.metrics("0123456789", consolas).advance, 10 * 0.6 * 20 * 0.9271, 0.1) << "in Liberation Mono";
    EXPECT_NEAR(qt_text_measurer(false).metrics("0123456789", consolas).advance, 10 * 0.6 * 20, 0.1)
        << "without the width factor";
}

TEST(qt_measurer, a_face_of_a_twins_family_is_measured_in_the_twin_and_a_names_kind_is_read_from_whole_words)
{
    if (!has_twin_and_stand_in_fonts())
        GTEST_SKIP()
            << "fonts-crosextra-carlito or fonts-liberation2 is not installed: bash scripts/setup.sh installs them";
    const auto measure = qt_text_measurer();
    const auto advance = [&measure](const char* family, bool bold = false) {
        layout::font_face face;
        face.family = family;
        face.size = 20;
        face.bold = bold;
        return measure.metrics("Quarterly results, 2026", face).advance;
    };
    struct case_row
    {
        const char* face;
        const char* measured_as;
        bool bold;
    };
    const case_row rows[] = {
        {"Calibri Light", "Calibri", false},
        {"Calibri (Body)", "Calibri", false},
        {"Arial Unicode MS", "Arial", false},
        {"Arial Black", "Arial", true},
        {"Century Gothic", "Liberation Sans", false},
        {"Franklin Gothic Book", "Liberation Sans", false},
        {"Monotype Corsiva", "Liberation Sans", false},
        {"Source Code Pro", "Liberation Mono", false},
        {"Book Antiqua", "Liberation Serif", false},
    };
    for (const case_row& row : rows) {
        if (QFontInfo(QFont(row.face)).family() == row.face)
            continue; // the system has the face itself
        EXPECT_DOUBLE_EQ(advance(row.face), advance(row.measured_as, row.bold)) << row.face;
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
