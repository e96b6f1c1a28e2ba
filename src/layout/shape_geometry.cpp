// DrawingML's shape guides: formulas over the box's size and the adjustments, evaluated in order.
#include "shape_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace velmora::layout {
namespace {

// Works out where text sits inside a shape, as a rectangle in the units of the width and height
// passed in, from short named formulas called guides. A preset shape takes its formulas from a
// static table, a custom one from its XML; both define them one after another in a guide_values,
// so a formula must come after the names it uses. The four sides are then looked up there and
// clamped to the box. Bad input doesn't raise an error here: a shape without a known rectangle
// gets the whole box, and a token that is neither a known name nor a number counts as 0.
struct preset_definition
{
    const char* name;
    const char* adjustments; // "adj1=val 25000;adj2=val 50000"
    const char* guides;      // "a=pin 0 adj 50000;x1=*/ ss a 100000"
    const char* rectangle;   // "l t r b", or "" for the whole box
};

const preset_definition presets[] = {
#include "preset_shapes.inc"
};

// The pointer leads into the static presets array, so it stays valid and nobody frees it; null
// means the name is unknown.
const preset_definition* find_preset(const std::string& name)
{
    static const std::unordered_map<std::string, const preset_definition*> by_name = [] {
        std::unordered_map<std::string, const preset_definition*> table;
        // emplace keeps the entry already there, so the first of two presets with the same name
        // wins.
        for (const preset_definition& preset : presets)
            table.emplace(preset.name, &preset);
        return table;
    }();
    const auto found = by_name.find(name);
    return found == by_name.end() ? nullptr : found->second;
}

// Angles are in 60,000ths of a degree.
constexpr double angle_unit = 60000.0 * 180.0 / 3.14159265358979323846;

// Any value beyond this is no shape: a guide that runs away (a tangent near 90 degrees) is held here, so no later
// arithmetic overflows.
constexpr double largest = 1e12;

// Only finite values are clamped: 1e15 becomes 1e12, but infinity and NaN become 0.
double held(double value)
{
    return std::isfinite(value) ? std::clamp(value, -largest, largest) : 0.0;
}

class guide_values
{
public:
    guide_values(double width, double height)
    {
        const double w = held(width);
        const double h = held(height);
        const double ss = std::min(w, h);
        // The angle constants are in 60,000ths of a degree: cd2 is 180 * 60,000 = 10,800,000, and
        // 3cd4 is 270 degrees.
        values_ = {{"w", w},           {"h", h},          {"l", 0},         {"t", 0},           {"r", w},
                   {"b", h},           {"hc", w / 2},     {"vc", h / 2},    {"ss", ss},         {"ls", std::max(w, h)},
                   {"cd2", 10800000},  {"cd4", 5400000},  {"cd8", 2700000}, {"3cd4", 16200000}, {"3cd8", 8100000},
                   {"5cd8", 13500000}, {"7cd8", 18900000}};
        for (int d : {2, 3, 4, 5, 6, 8, 10, 12, 32}) {
            values_["wd" + std::to_string(d)] = w / d;
            values_["hd" + std::to_string(d)] = h / d;
        }
        for (int d : {2, 4, 6, 8, 16, 32})
            values_["ssd" + std::to_string(d)] = ss / d;
    }

    // Defines name by its formula ("*/ w adj 100000").
    void define(const std::string& name, const std::string& formula) { values_[name] = evaluate(formula); }

    // A defined name is tried before a number. A number must fill the whole token, so "12x" gives
    // 0, not 12.
    double value(const std::string& token) const
    {
        const auto found = values_.find(token);
        if (found != values_.end())
            return found->second;
        char* end = nullptr;
        const double number = std::strtod(token.c_str(), &end);
        return end != token.c_str() && *end == '\0' ? held(number) : 0.0;
    }

private:
    // Operands are resolved at once, against the values defined so far; missing ones stay 0, and
    // an unknown operator gives 0.
    double evaluate(const std::string& formula) const
    {
        std::istringstream words(formula);
        std::string op;
        words >> op;
        double a[3] = {0, 0, 0};
        std::string token;
        for (int i = 0; i < 3 && words >> token; ++i)
            a[i] = value(token);
        double result = 0;
        if (op == "val")
            result = a[0];
        else if (op == "*/")
            result = a[2] == 0 ? 0 : a[0] * a[1] / a[2];
        else if (op == "+-")
            result = a[0] + a[1] - a[2];
        else if (op == "+/")
            result = a[2] == 0 ? 0 : (a[0] + a[1]) / a[2];
        else if (op == "?:")
            result = a[0] > 0 ? a[1] : a[2];
        else if (op == "abs")
            result = std::abs(a[0]);
        else if (op == "at2")
            result = std::atan2(a[1], a[0]) * angle_unit;
        else if (op == "cat2")
            result = a[0] * std::cos(std::atan2(a[2], a[1]));
        else if (op == "sat2")
            result = a[0] * std::sin(std::atan2(a[2], a[1]));
        else if (op == "cos")
            result = a[0] * std::cos(a[1] / angle_unit);
        else if (op == "sin")
            result = a[0] * std::sin(a[1] / angle_unit);
        else if (op == "tan")
            result = a[0] * std::tan(a[1] / angle_unit);
        else if (op == "max")
            result = std::max(a[0], a[1]);
        else if (op == "min")
            result = std::min(a[0], a[1]);
        else if (op == "mod")
            result = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        else if (op == "pin")
            result = a[1] < a[0] ? a[0] : a[1] > a[2] ? a[2] : a[1];
        else if (op == "sqrt")
            result = std::sqrt(std::max(0.0, a[0]));
        // Every stored value is thus within 1e12 of zero, so a product of two operands reaches
        // 1e24 at most, far inside a double's range.
        return held(result);
    }

    // Defining a name again replaces its value, but guides already computed from the old value are
    // not computed again.
    std::unordered_map<std::string, double> values_;
};

// "name=formula;name=formula" in order.
void define_all(guide_values& values, const std::string& list)
{
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string entry = list.substr(start, end - start);
        // An entry without "=" is skipped, which also covers the empty piece between two
        // semicolons.
        const size_t equals = entry.find('=');
        if (equals != std::string::npos)
            values.define(entry.substr(0, equals), entry.substr(equals + 1));
        start = end + 1;
    }
}

// The rectangle within the box: a guide that points outside it is held at its edge.
text_rectangle within_box(double left, double top, double right, double bottom, double width, double height)
{
    // std::clamp needs its lower bound not above its upper one, so a negative size is taken as 0.
    const auto across = [](double value, double size) { return std::clamp(value, 0.0, std::max(0.0, size)); };
    text_rectangle rectangle{across(left, width), across(top, height), across(right, width), across(bottom, height)};
    // Sides that cross collapse to zero extent: left 80 and right 30 give right 80, never a
    // negative width.
    rectangle.right = std::max(rectangle.left, rectangle.right);
    rectangle.bottom = std::max(rectangle.top, rectangle.bottom);
    return rectangle;
}

} // namespace

text_rectangle preset_text_rectangle(const std::string& preset, const std::map<std::string, std::string>& adjustments,
                                     double width, double height)
{
    const preset_definition* definition = find_preset(preset);
    if (!definition || !*definition->rectangle)
        return within_box(0, 0, width, height, width, height);
    guide_values values(width, height);
    define_all(values, definition->adjustments);
    // The caller's adjustments replace the defaults before any guide reads them. The map runs in
    // name order, so one that refers to a later name sees that name's default.
    for (const auto& [name, formula] : adjustments)
        values.define(name, formula);
    define_all(values, definition->guides);
    std::istringstream sides(definition->rectangle);
    std::string l, t, r, b;
    sides >> l >> t >> r >> b;
    return within_box(values.value(l), values.value(t), values.value(r), values.value(b), width, height);
}

text_rectangle custom_text_rectangle(pugi::xml_node custom_geometry, double width, double height)
{
    pugi::xml_node rectangle;
    guide_values values(width, height);
    for (pugi::xml_node child : custom_geometry.children()) {
        const std::string name = child.name();
        // Drops the namespace prefix: "a:gdLst" becomes "gdLst". Without a colon, npos + 1 wraps
        // to 0 and the whole name is kept.
        const std::string local = name.substr(name.find(':') + 1);
        if (local == "avLst" || local == "gdLst") {
            for (pugi::xml_node guide : child.children())
                values.define(guide.attribute("name").value(), guide.attribute("fmla").value());
        } else if (local == "rect") {
            // Only the node is kept here; its sides are read after the loop, when all guides are
            // defined. The last rect wins.
            rectangle = child;
        }
    }
    if (!rectangle)
        return within_box(0, 0, width, height, width, height);
    // Plain numbers in the sides or guides are not scaled, so width and height must be in the same
    // units as the geometry's own numbers.
    return within_box(values.value(rectangle.attribute("l").value()), values.value(rectangle.attribute("t").value()),
                      values.value(rectangle.attribute("r").value()), values.value(rectangle.attribute("b").value()),
                      width, height);
}

} // namespace velmora::layout
