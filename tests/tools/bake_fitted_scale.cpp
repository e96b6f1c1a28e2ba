// Writes a copy of a deck in which every frame's stored font scale and line-spacing reduction are baked into
// explicit run sizes and line spacing, and autofit is off: a renderer that works out its own shrink (LibreOffice)
// then shows the text exactly as PowerPoint draws the stored scale. For the pictures in docs/.
//   bake_fitted_scale IN.pptx OUT.pptx
#include "frame_layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

using namespace velmora::pptx;
using namespace velmora::layout;

pugi::xml_node properties_of(pugi::xml_node node, const char* name)
{
    pugi::xml_node found = node.child(name);
    return found ? found : node.prepend_child(name);
}

void set_size(pugi::xml_node properties, double points)
{
    pugi::xml_attribute size = properties.attribute("sz");
    if (!size)
        size = properties.append_attribute("sz");
    size.set_value(static_cast<int>(std::lround(points * 100)));
}

void bake(const text_frame& frame)
{
    pugi::xml_node body_properties = frame.body.child("a:bodyPr");
    pugi::xml_node autofit = body_properties.child("a:normAutofit");
    if (!autofit)
        return;
    const double scale = autofit.attribute("fontScale").as_double(100000) / 100000;
    const double reduction = autofit.attribute("lnSpcReduction").as_double(0) / 100000;
    const auto layout = describe_frame(frame);
    if (!layout)
        return;
    size_t p = 0;
    for (pugi::xml_node paragraph : paragraphs(frame)) {
        const paragraph_layout& described = layout->paragraphs.at(p++);
        size_t span = 0;
        for (pugi::xml_node child : paragraph.children()) {
            const std::string name = child.name();
            if (name == "a:r" || name == "a:fld" || name == "a:br")
                set_size(properties_of(child, "a:rPr"), described.spans.at(span++).font.size * scale);
        }
        pugi::xml_node end = paragraph.child("a:endParaRPr");
        if (!end)
            end = paragraph.append_child("a:endParaRPr");
        set_size(end, described.end_font.size * scale);
        if (!described.line_spacing.in_points) {
            pugi::xml_node paragraph_properties = properties_of(paragraph, "a:pPr");
            paragraph_properties.remove_child("a:lnSpc");
            pugi::xml_node spacing = paragraph_properties.prepend_child("a:lnSpc").append_child("a:spcPct");
            spacing.append_attribute("val") =
                static_cast<int>(std::lround(std::max(0.0, described.line_spacing.value - reduction) * 100000));
        }
    }
    body_properties.insert_child_before("a:noAutofit", autofit);
    body_properties.remove_child(autofit);
    frame.part->changed = true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bake_fitted_scale IN.pptx OUT.pptx\n");
        return 2;
    }
    presentation deck = load_presentation(argv[1]);
    for (const auto& s : slides(deck)) {
        for (const auto& shape : top_level_shapes(s)) {
            if (const auto frame = shape_text_frame(shape))
                bake(*frame);
        }
    }
    save_presentation(deck, argv[2]);
    return 0;
}
