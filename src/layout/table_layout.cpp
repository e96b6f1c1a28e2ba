// Tables as PowerPoint grows them: each row as tall as its tallest cell's text at its own size.
#include "text_styles.hpp"

namespace velmora::layout {

using namespace pptx;

namespace {

// A table row and the cells that decide its height, with their widths (a cell merged into another, or spanning
// rows, does not).
struct row_cells
{
    pugi::xml_node row;
    // Each tc element with its full width in points, side margins not yet taken off.
    std::vector<std::pair<pugi::xml_node, double>> cells;
};

// The rows of a table in order, each with the cells that decide its height.
std::vector<row_cells> height_cells(pugi::xml_node tbl)
{
    // Widths in points by grid position. A gridCol with a missing or negative w still takes its
    // slot, as 0: dropping it would shift every column after it.
    std::vector<double> columns;
    for (pugi::xml_node column : child_element(tbl, ns::dml, "tblGrid").children()) {
        if (is_element(column, ns::dml, "gridCol"))
            columns.push_back(std::clamp(attribute_number(column, "w", 0), 0.0, largest_coordinate) / emu_per_point);
    }
    std::vector<row_cells> rows;
    for (pugi::xml_node row : tbl.children()) {
        if (!is_element(row, ns::dml, "tr"))
            continue;
        // Added before its cells are looked at, so a row whose cells are all skipped still counts
        // and row indices match the tr elements one to one.
        rows.push_back({row, {}});
        size_t column = 0;
        for (pugi::xml_node cell : row.children()) {
            if (!is_element(cell, ns::dml, "tc"))
                continue;
            // Bounded before the cast, since converting a negative or huge double to size_t is
            // undefined.
            const size_t span = static_cast<size_t>(std::clamp(attribute_number(cell, "gridSpan", 1), 1.0, 1000.0));
            double width = 0;
            for (size_t c = column; c < column + span && c < columns.size(); ++c)
                width += columns[c];
            column += span;
            // A mark is read by its value: hMerge="0" and vMerge="false" say the cell is not merged.
            if (is_true(cell.attribute("hMerge")) || is_true(cell.attribute("vMerge")) ||
                attribute_number(cell, "rowSpan", 1) > 1)
                continue;
            rows.back().cells.emplace_back(cell, width);
        }
    }
    return rows;
}

pugi::xml_node table_element(const shape& table)
{
    const pugi::xml_node grid_data =
        child_element(child_element(table.node, ns::dml, "graphic"), ns::dml, "graphicData");
    return child_element(grid_data, ns::dml, "tbl");
}

} // namespace

// Nothing is returned without a position or a slide size, as an overrun could not be computed.
// Rows and cells are stored in the order height_cells gives them, which refresh_table_text relies
// on to pair them up again.
std::optional<table_layout> describe_table(const shape& table)
{
    if (!table.part || !holds_table(table))
        return std::nullopt;
    const slide_styles& styles = table.part->styles;
    const pugi::xml_node offset = child_element(child_element(table.node, ns::pml, "xfrm"), ns::dml, "off");
    if (!offset || !styles.slide_size)
        return std::nullopt;
    table_layout layout;
    // A table may start above the slide, so y keeps its sign, while heights are held at 0 or more.
    layout.top = std::clamp(attribute_number(offset, "y", 0), -largest_coordinate, largest_coordinate) / emu_per_point;
    layout.slide_height =
        std::clamp(attribute_number(styles.slide_size, "cy", 0), 0.0, largest_coordinate) / emu_per_point;
    // Cells inherit their text's properties from the presentation's defaults and the theme's body fonts.
    style_chain chain;
    chain.default_text_style = styles.default_text_style;
    chain.fonts = fonts_of(styles.theme);
    for (const row_cells& row : height_cells(table_element(table))) {
        layout.rows.push_back(
            {std::clamp(attribute_number(row.row, "h", 0), 0.0, largest_coordinate) / emu_per_point, {}});
        for (const auto& [cell, width] : row.cells) {
            const pugi::xml_node body = child_element(cell, ns::dml, "txBody");
            const pugi::xml_node properties = child_element(cell, ns::dml, "tcPr");
            // A margin in points: the fallback in EMU when the attribute is missing, 0 when it is
            // negative.
            const auto margin = [&properties](const char* name, double fallback) {
                return points_of(std::max(0.0, number_of(properties.attribute(name), fallback)));
            };
            table_layout::cell described;
            // The defaults are 7.2 pt a side, so a 144 pt cell leaves 129.6 pt for its text.
            // Margins wider than the cell leave 0, not a negative width.
            described.text.width = std::max(0.0, width - margin("marL", 91440) - margin("marR", 91440));
            described.vertical_margins = margin("marT", 45720) + margin("marB", 45720);
            chain.shape_list_style = child_element(body, ns::dml, "lstStyle");
            // The chain caches what it finds per level. Without the reset this cell would inherit
            // through the previous cell's list style; level_formats starts empty for each cell for
            // the same reason.
            chain.reset_levels();
            std::array<std::optional<paragraph_format>, 9> level_formats;
            const text_frame frame{table.part, body};
            for (pugi::xml_node paragraph : paragraphs(frame))
                described.text.paragraphs.push_back(describe_paragraph(frame, paragraph, chain, level_formats));
            layout.rows.back().cells.push_back(std::move(described));
        }
    }
    return layout;
}

// Walks the table again and refreshes the text by position. False means that the rows or cells no
// longer match in number, or that refresh_text refused a cell; cells before that one may already
// be refreshed. Row heights and vertical margins are not read again.
bool refresh_table_text(table_layout& layout, const shape& table)
{
    const auto rows = height_cells(table_element(table));
    if (rows.size() != layout.rows.size())
        return false;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].cells.size() != layout.rows[r].cells.size())
            return false;
        for (size_t c = 0; c < rows[r].cells.size(); ++c) {
            const text_frame frame{table.part, child_element(rows[r].cells[c].first, ns::dml, "txBody")};
            if (!refresh_text(layout.rows[r].cells[c].text, frame))
                return false;
        }
    }
    return true;
}

// Positive when the table ends below the slide, negative when there is room left. With top 400,
// two rows of 60 and 80 pt of text plus 7.2 pt of margins in the second, the bottom is 400 + 60 +
// 87.2 = 547.2, which is 7.2 over a 540 pt slide.
double table_overrun(const table_layout& layout, const text_measurer& measure)
{
    double bottom = layout.top;
    for (const table_layout::row& row : layout.rows) {
        // The file's height is a minimum: text can only make the row taller, and a row without
        // deciding cells keeps it.
        double height = row.height;
        for (const table_layout::cell& cell : row.cells)
            height = std::max(height, text_height(cell.text, measure) + cell.vertical_margins);
        bottom += height;
    }
    return bottom - layout.slide_height;
}

// In points, like table_overrun's result: 10.8 for a 540 pt slide.
double bottom_edge_tolerance(const table_layout& layout)
{
    return 0.02 * layout.slide_height;
}

} // namespace velmora::layout
