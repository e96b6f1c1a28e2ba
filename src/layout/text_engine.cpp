#include "text_engine.hpp"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace velmora {
namespace {

using layout::font_face;
using layout::text_metrics;

// Fonts are measured at this pixel size and scaled: hinting and rounding at small sizes would distort widths.
constexpr int reference_size = 256;

struct measured_font
{
    QFont font;
    QFontMetricsF metrics;
    double width_factor = 1;                          // the typeface's widths over the font's
    std::unordered_map<std::string, double> advances; // at the reference size; words repeat across a deck
    std::map<int, double> heights;                    // by script: a script the typeface lacks is drawn in another
};

// The family a typeface is measured in, and the weight its name gives (0: the run's own).
struct stand_in
{
    QString family;
    int weight = 0;
    bool own = false; // the typeface itself: the system has it
};

// A face's width over that of the family it is measured in, found in the frames PowerPoint grew to their text.
struct width_factor
{
    const char* face; // its words in lower case
    bool bold;
    double factor;
    int frames;
    double spread;
};

const std::vector<width_factor> width_factors = {
#include "width_factors.inc"
};

// Which of a run's typefaces PowerPoint sets a character in.
enum class script_class
{
    latin,
    east_asian,
    complex,
    symbol
};

// A character's class, and for East Asian and complex scripts the ISO 15924 code by which a theme names its font.
script_class class_of(char32_t code, const std::string& language, const char** script_code)
{
    *script_code = "";
    if (code < 0x0590)
        return script_class::latin;
    if (code >= 0xF000 && code <= 0xF0FF)
        return script_class::symbol;
    // CJK punctuation and full-width forms are set in the East Asian font, though Unicode calls them common.
    if ((code >= 0x3000 && code <= 0x303F) || (code >= 0xFF00 && code <= 0xFFEF)) {
        *script_code = "Hans";
        return script_class::east_asian;
    }
    switch (QChar::script(code)) {
    case QChar::Script_Hangul:
        *script_code = "Hang";
        return script_class::east_asian;
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
        *script_code = "Jpan";
        return script_class::east_asian;
    case QChar::Script_Han:
    case QChar::Script_Bopomofo: {
        // A language tag is short; only its start is read, whatever a file puts there.
        const std::string_view tag = std::string_view(language).substr(0, 2);
        const std::string_view head = std::string_view(language).substr(0, 35);
        const bool traditional =
            head.find("TW") != std::string_view::npos || head.find("HK") != std::string_view::npos ||
            head.find("MO") != std::string_view::npos || head.find("Hant") != std::string_view::npos;
        *script_code = tag == "ja" ? "Jpan" : tag == "ko" ? "Hang" : traditional ? "Hant" : "Hans";
        return script_class::east_asian;
    }
    case QChar::Script_Arabic:
        *script_code = "Arab";
        return script_class::complex;
    case QChar::Script_Hebrew:
        *script_code = "Hebr";
        return script_class::complex;
    case QChar::Script_Thai:
        *script_code = "Thai";
        return script_class::complex;
    case QChar::Script_Devanagari:
        *script_code = "Deva";
        return script_class::complex;
    case QChar::Script_Bengali:
        *script_code = "Beng";
        return script_class::complex;
    case QChar::Script_Gurmukhi:
        *script_code = "Guru";
        return script_class::complex;
    case QChar::Script_Gujarati:
        *script_code = "Gujr";
        return script_class::complex;
    case QChar::Script_Oriya:
        *script_code = "Orya";
        return script_class::complex;
    case QChar::Script_Tamil:
        *script_code = "Taml";
        return script_class::complex;
    case QChar::Script_Telugu:
        *script_code = "Telu";
        return script_class::complex;
    case QChar::Script_Kannada:
        *script_code = "Knda";
        return script_class::complex;
    case QChar::Script_Malayalam:
        *script_code = "Mlym";
        return script_class::complex;
    case QChar::Script_Sinhala:
        *script_code = "Sinh";
        return script_class::complex;
    case QChar::Script_Lao:
        *script_code = "Laoo";
        return script_class::complex;
    case QChar::Script_Tibetan:
        *script_code = "Tibt";
        return script_class::complex;
    case QChar::Script_Khmer:
        *script_code = "Khmr";
        return script_class::complex;
    case QChar::Script_Syriac:
        *script_code = "Syrc";
        return script_class::complex;
    case QChar::Script_Thaana:
        *script_code = "Thaa";
        return script_class::complex;
    default:
        return script_class::latin;
    }
}

// The typeface of a run that sets a character of that class: the run's own for the class, else the theme's for the
// script, else the Latin one.
const std::string& typeface_for(const font_face& face, script_class kind, const char* script_code)
{
    const layout::shared_text& own = kind == script_class::east_asian ? face.east_asian
                                     : kind == script_class::complex  ? face.complex
                                     : kind == script_class::symbol   ? face.symbol
                                                                      : face.family;
    if (!own.empty())
        return own;
    if (*script_code && face.script_fonts) {
        const auto found = face.script_fonts->find(script_code);
        if (found != face.script_fonts->end())
            return found->second;
    }
    return face.family.str();
}

class engine
{
public:
    explicit engine(bool with_width_factors) : with_width_factors_(with_width_factors) {}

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

    text_metrics metrics(const std::string& text, const font_face& face)
    {
        const double to_points = face.size / reference_size;
        // Most text is ASCII: all of it in the Latin typeface.
        const bool ascii =
            std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii) {
            measured_font& font = font_for(face.family, face);
            return {advance(font, text) * to_points, line_height(font) * to_points};
        }
        // Otherwise in pieces, each in the typeface of its script.
        const QString wide = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        text_metrics total;
        qsizetype piece_start = 0;
        const std::string* piece_family = nullptr;
        int piece_script = -1;
        const auto finish = [&](qsizetype end) {
            if (!piece_family || end <= piece_start)
                return;
            measured_font& font = font_for(*piece_family, face);
            const QString piece = wide.mid(piece_start, end - piece_start);
            total.advance += advance(font, piece.toStdString()) * to_points;
            total.height = std::max(total.height, height(font, piece, piece_script) * to_points);
        };
        for (qsizetype i = 0; i < wide.size();) {
            char32_t code = wide[i].unicode();
            qsizetype length = 1;
            if (QChar::isHighSurrogate(wide[i].unicode()) && i + 1 < wide.size() &&
                QChar::isLowSurrogate(wide[i + 1].unicode())) {
                code = QChar::surrogateToUcs4(wide[i], wide[i + 1]);
                length = 2;
            }
            const char* script_code = "";
            const script_class kind = class_of(code, face.language, &script_code);
            const std::string& family = typeface_for(face, kind, script_code);
            const int script = static_cast<int>(QChar::script(code));
            if (!piece_family || family != *piece_family) {
                finish(i);
                piece_start = i;
                piece_family = &family;
                piece_script = script;
            }
            i += length;
        }
        finish(wide.size());
        if (total.height == 0)
            total.height = line_height(font_for(face.family, face));
        return total;
    }

private:
    // PowerPoint's single spacing of Latin text is 1.212 em whatever the font's own metrics (Calibri, Arial,
    // Segoe UI and Lucida Console alike, in the boxes it grew to their text); a font whose ascent and descent take
    // far more (CJK fonts) sets its lines that tall.
    static double line_height(const measured_font& font)
    {
        const double natural = font.metrics.ascent() + font.metrics.descent();
        return natural > 1.25 * reference_size ? natural : 1.212 * reference_size;
    }

    double advance(measured_font& font, const std::string& text)
    {
        auto found = font.advances.find(text);
        if (found == font.advances.end()) {
            const double width =
                font.metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) *
                font.width_factor;
            found = font.advances.emplace(text, width).first;
        }
        return found->second;
    }

    // The line height of text in a font: where the typeface lacks the script, the font Qt draws it in decides.
    double height(measured_font& font, const QString& text, int script)
    {
        auto found = font.heights.find(script);
        if (found == font.heights.end()) {
            QTextLayout sample(text.left(8), font.font);
            sample.beginLayout();
            sample.createLine();
            sample.endLayout();
            double tallest = 0;
            for (const QGlyphRun& run : sample.glyphRuns()) {
                const QRawFont raw = run.rawFont();
                tallest = std::max(tallest, raw.ascent() + raw.descent());
            }
            found = font.heights.emplace(script, std::max(tallest, line_height(font))).first;
        }
        return found->second;
    }

    measured_font& font_for(const std::string& family, const font_face& face)
    {
        // Runs after runs share their font: the last one found is tried first, without building a key.
        if (last_ && last_family_ == family && last_bold_ == face.bold && last_italic_ == face.italic &&
            last_caps_ == face.caps)
            return *last_;
        last_ = &find_font(family, face);
        last_family_ = family;
        last_bold_ = face.bold;
        last_italic_ = face.italic;
        last_caps_ = face.caps;
        return *last_;
    }

    measured_font& find_font(const std::string& family, const font_face& face)
    {
        auto key = std::make_tuple(family, face.bold, face.italic, face.caps);
        auto found = fonts_.find(key);
        if (found != fonts_.end())
            return *found->second;
        const stand_in measured_in = stand_in_for(QString::fromStdString(family));
        QFont font(measured_in.family);
        font.setPixelSize(reference_size);
        if (face.bold)
            font.setWeight(QFont::Bold);
        else if (measured_in.weight != 0)
            font.setWeight(static_cast<QFont::Weight>(measured_in.weight));
        font.setItalic(face.italic);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setKerning(true);
        if (face.caps == "all")
            font.setCapitalization(QFont::AllUppercase);
        else if (face.caps == "small")
            font.setCapitalization(QFont::SmallCaps);
        auto made = std::make_unique<measured_font>(measured_font{font, QFontMetricsF(font), 1, {}, {}});
        if (with_width_factors_ && !measured_in.own)
            made->width_factor = width_factor_of(QString::fromStdString(family), face.bold);
        return *fonts_.emplace(key, std::move(made)).first->second;
    }

    // The family text is measured in: the typeface itself or its metric twin (Carlito for Calibri, Liberation
    // Sans for Arial, ...) where the system has one, a CJK family for a CJK typeface; otherwise a stand-in the
    // setup installs, of the typeface's kind, rather than whatever the system falls back to: every machine with
    // the setup's fonts then measures alike, and Liberation's widths are nearer the Windows faces than DejaVu's.
    static stand_in stand_in_for(const QString& family)
    {
        // Qt names a family that several foundries make "Name [FOUNDRY]".
        QString resolved = QFontInfo(QFont(family)).family();
        resolved = resolved.left(resolved.indexOf(QStringLiteral(" [")));
        const QStringList words = words_of(family);
        // Symbol faces draw pictures, not text: they are left to the system.
        for (const char* pictures : {"symbol", "wingdings", "webdings", "dingbats"}) {
            if (words.contains(QLatin1String(pictures)) || family.toLower().startsWith(QLatin1String(pictures)))
                return {family};
        }
        static const QStringList kept = {QStringLiteral("Carlito"),          QStringLiteral("Caladea"),
                                         QStringLiteral("Liberation Sans"),  // untranslated: a name
                                         QStringLiteral("Liberation Serif"), // untranslated: a name
                                         QStringLiteral("Liberation Mono"),  // untranslated: a name
                                         QStringLiteral("Noto Sans CJK"),    // untranslated: a name
                                         QStringLiteral("Noto Serif CJK"),   // untranslated: a name
                                         QStringLiteral("WenQuanYi")};
        if (resolved.compare(family, Qt::CaseInsensitive) == 0)
            return {family, 0, true};
        for (const QString& twin : kept) {
            if (resolved.startsWith(twin, Qt::CaseInsensitive))
                return {family};
        }
        if (const std::optional<stand_in> twin = twin_of_family(words))
            return *twin;
        static const QStringList monospaced = {"consolas", "console", "courier", "mono", "code", "menlo", "monaco"};
        static const QStringList serif = {"serif",       "times",  "georgia", "garamond",  "cambria", "palatino",
                                          "baskerville", "bodoni", "roman",   "minion",    "bookman", "antiqua",
                                          "schoolbook",  "caslon", "didot",   "constantia"};
        static const QStringList sans = {"sans", "gothic"};
        const auto any_of = [&words](const QStringList& list) {
            return std::any_of(list.begin(), list.end(),
                               [&words](const QString& word) { return words.contains(word); });
        };
        if (any_of(monospaced))
            return {QStringLiteral("Liberation Mono")}; // untranslated: a name
        if (any_of(serif) && !any_of(sans))
            return {QStringLiteral("Liberation Serif")}; // untranslated: a name
        return {QStringLiteral("Liberation Sans")};      // untranslated: a name
    }

    static double width_factor_of(const QString& family, bool bold)
    {
        const std::string words = words_of(family).join(QLatin1Char(' ')).toStdString();
        for (const width_factor& entry : width_factors) {
            if (entry.bold == bold && words == entry.face)
                return entry.factor;
        }
        return 1;
    }

    // A name's words in lower case, a part in brackets left out: "Calibri (Body)" is Calibri, the theme's body font.
    static QStringList words_of(const QString& family)
    {
        QString name = family.toLower();
        const qsizetype bracket = name.indexOf(QLatin1Char('('));
        if (bracket > 0)
            name = name.left(bracket);
        QStringList words;
        QString word;
        for (const QChar c : name) {
            if (c.isLetterOrNumber()) {
                word += c;
            } else if (!word.isEmpty()) {
                words.push_back(word);
                word.clear();
            }
        }
        if (!word.isEmpty())
            words.push_back(word);
        return words;
    }

    // A face of a metric twin's family ("Calibri Light", "Arial Unicode MS", "Arial Black"): the family's name,
    // which the system maps to its twin, in the weight the name gives.
    static std::optional<stand_in> twin_of_family(const QStringList& words)
    {
        static const std::vector<std::pair<QStringList, QString>> families = {
            {{"calibri"}, QStringLiteral("Calibri")},
            {{"cambria"}, QStringLiteral("Cambria")},
            {{"arial"}, QStringLiteral("Arial")},
            {{"times", "new", "roman"}, QStringLiteral("Times New Roman")}, // untranslated: a name
            {{"courier", "new"}, QStringLiteral("Courier New")},            // untranslated: a name
        };
        static const std::map<QString, int> weights = {
            {"thin", QFont::Thin},           {"extralight", QFont::ExtraLight}, {"ultralight", QFont::ExtraLight},
            {"light", QFont::Light},         {"semilight", QFont::Light},       {"medium", QFont::Medium},
            {"semibold", QFont::DemiBold},   {"demibold", QFont::DemiBold},     {"bold", QFont::Bold},
            {"extrabold", QFont::ExtraBold}, {"heavy", QFont::ExtraBold},       {"black", QFont::Black}};
        // Words that name no other design: the same letters, a wider character set or a maker's mark.
        static const QStringList same_design = {"regular", "normal", "unicode", "ms", "mt", "body", "headings"};
        for (const auto& [name, twin] : families) {
            if (words.size() < name.size() || words.mid(0, name.size()) != name)
                continue;
            stand_in found{twin};
            for (const QString& word : words.mid(name.size())) {
                const auto weight = weights.find(word);
                if (weight != weights.end())
                    found.weight = weight->second;
                else if (!same_design.contains(word))
                    return std::nullopt;
            }
            return found;
        }
        return std::nullopt;
    }

    std::map<std::tuple<std::string, bool, bool, std::string>, std::unique_ptr<measured_font>> fonts_;
    bool with_width_factors_;
    measured_font* last_ = nullptr;
    std::string last_family_;
    bool last_bold_ = false;
    bool last_italic_ = false;
    std::string last_caps_;
};

} // namespace

bool has_usable_font()
{
    // Qt lists its generic families even with no font at all; the default font then resolves to none.
    return !QFontInfo(QFont()).family().isEmpty();
}

layout::text_measurer qt_text_measurer(bool with_width_factors)
{
#ifndef _WIN32
    // Wine's Tahoma, drawn to Tahoma's metrics, is installed outside fontconfig's folders: it is the engine's own.
    static const bool wine_fonts_added = [] {
        for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
            QFontDatabase::addApplicationFont(QString::fromUtf8(file));
        return true;
    }();
    (void)wine_fonts_added;
#endif
    auto shared = std::make_shared<engine>(with_width_factors);
    layout::text_measurer measure;
    measure.break_points = [shared](const std::string& text) { return shared->break_points(text); };
    measure.metrics = [shared](const std::string& text, const layout::font_face& font) {
        return shared->metrics(text, font);
    };
    return measure;
}

} // namespace velmora
