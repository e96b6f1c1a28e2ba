#include "text_engine.hpp"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QString>
#include <QTextBoundaryFinder>

#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

namespace velmora {
namespace {

// Fonts are measured at this pixel size and scaled: hinting and rounding at small sizes would distort widths.
constexpr int reference_size = 256;

struct measured_font
{
    QFontMetricsF metrics;
    std::unordered_map<std::string, double> advances; // at the reference size; words repeat across a deck
};

class engine
{
public:
    std::vector<size_t> break_points(const std::string& text) const
    {
        const QString wide = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        // The UTF-8 offset of every UTF-16 position.
        std::vector<size_t> byte_at(static_cast<size_t>(wide.size()) + 1, 0);
        size_t bytes = 0;
        for (qsizetype i = 0; i < wide.size(); ++i) {
            byte_at[static_cast<size_t>(i)] = bytes;
            const char16_t unit = wide[i].unicode();
            // A surrogate pair is four bytes, two for each half.
            bytes += QChar::isSurrogate(unit) ? 2 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        }
        byte_at[static_cast<size_t>(wide.size())] = bytes;
        std::vector<size_t> points;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, wide);
        for (qsizetype at = finder.toNextBoundary(); at > 0 && at < wide.size(); at = finder.toNextBoundary())
            points.push_back(byte_at[static_cast<size_t>(at)]);
        return points;
    }

    double advance(const std::string& text, const layout::font_face& face)
    {
        measured_font& font = font_for(face);
        auto found = font.advances.find(text);
        if (found == font.advances.end()) {
            const double width =
                font.metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
            found = font.advances.emplace(text, width).first;
        }
        return found->second * face.size / reference_size;
    }

private:
    measured_font& font_for(const layout::font_face& face)
    {
        auto key = std::make_tuple(face.family, face.bold, face.italic, face.caps);
        auto found = fonts_.find(key);
        if (found != fonts_.end())
            return *found->second;
        QFont font(QString::fromStdString(face.family));
        font.setPixelSize(reference_size);
        font.setBold(face.bold);
        font.setItalic(face.italic);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setKerning(true);
        if (face.caps == "all")
            font.setCapitalization(QFont::AllUppercase);
        else if (face.caps == "small")
            font.setCapitalization(QFont::SmallCaps);
        auto made = std::make_unique<measured_font>(measured_font{QFontMetricsF(font), {}});
        return *fonts_.emplace(key, std::move(made)).first->second;
    }

    std::map<std::tuple<std::string, bool, bool, std::string>, std::unique_ptr<measured_font>> fonts_;
};

} // namespace

bool has_usable_font()
{
    // Qt lists its generic families even with no font at all; the default font then resolves to none.
    return !QFontInfo(QFont()).family().isEmpty();
}

layout::text_measurer qt_text_measurer()
{
    auto shared = std::make_shared<engine>();
    layout::text_measurer measure;
    measure.break_points = [shared](const std::string& text) { return shared->break_points(text); };
    measure.advance = [shared](const std::string& text, const layout::font_face& face) {
        return shared->advance(text, face);
    };
    return measure;
}

} // namespace velmora
