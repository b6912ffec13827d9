/*
 * Holds the program's look in one place: a palette of named colours, the embedded typefaces, the
 * measuring and drawing of text, named looks for labels and buttons, and the style sheet built
 * from a template. Painted text and the sheet draw on the same palette, so a changed colour
 * reaches both. Text is measured and drawn with the same scaled fonts, which keeps computed widths
 * and heights true to what appears. install() puts it all in force and loads the fonts first,
 * because fonts made earlier would name the wrong families.
 */
#include "kit/style.h"

#include "kit/accessible_parts.h"
#include "kit/focus_ring.h"
#include "kit/kit_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFrame>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>
#include <QStyle>
#include <QTextLayout>
#include <QWidget>

#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

// The embedded fonts and icons live in a static library, whose resource
// registration the linker would drop unless it is called.
static void initAssets()
{
    // The function stands outside the namespaces because the macro declares the resource's init
    // function where it is used; inside ht::style it would name one that does not exist.
    Q_INIT_RESOURCE(assets);
}

namespace ht::style {

namespace {

// Names keep to lower-case letters, digits and hyphens, or the sheet's {name} tokens would not
// match them. The search goes from the top, so of two equal names the first would count.
struct NamedColour
{
    std::string_view name;
    std::string_view hex; // alpha last
};

// The palette and the fixed tints of the shared controls.
constexpr NamedColour namedColours[] = {
    {"paper", "#faf8f2"},
    {"canvas", "#e6e0d2"},
    {"rail", "#efe9dd"},
    {"panel", "#f4efe4"},
    {"ink", "#26231d"},
    {"ink-2", "#4a4437"},
    {"ink-3", "#6f685a"},
    // Captions and table heads are text: 4.6 : 1 on panel, 5 : 1 on paper.
    {"muted", "#746b58"},
    {"muted-2", "#c3baa6"},
    {"line", "#26231d1f"},
    {"line-strong", "#26231d33"},
    {"green", "#3a7d4e"},
    {"green-deep", "#2c5e3b"},
    {"amber", "#b07d2f"},
    // 4.8 : 1 on its chip, 4.5 : 1 on an amber note over panel.
    {"amber-deep", "#7a5e25"},
    {"red", "#b1442f"},
    {"red-deep", "#a53d29"},
    {"teal", "#2f6f6b"},
    {"white", "#ffffff"},
    {"transparent", "#00000000"},
    // hover shade of rows, rail items and ghost buttons: ink at about 6 %
    {"hover", "#26231d0f"},
    {"row-hover", "#26231d08"},
    {"row-rule", "#26231d12"},
    {"bar-track", "#26231d14"},
    {"rail-active", "#3a7d4e24"},
    {"sel", "#3a7d4e21"},
    {"btn-hover", "#fffdf7"},
    {"primary-hover", "#47905b"},
    {"warn-hover", "#bf8c3c"},
    {"danger-border", "#b1442f59"},
    {"danger-bg", "#b1442f14"},
    {"chip-ahead", "#2f6f6b24"},
    {"chip-today", "#3a7d4e29"},
    {"chip-awaiting", "#b07d2f29"},
    {"chip-closed", "#26231d14"},
    // Texts on the pale chips and toggles, a shade deeper than ink-3 and teal
    // so that they read at 4.5 : 1 on paper and on panel alike.
    {"chip-closed-ink", "#686153"},
    {"teal-ink", "#2b6864"},
    {"tag-ink", "#785f28"},
    {"tag-bg", "#b07d2f24"},
    {"note-bg", "#26231d0f"},
    {"note-amber", "#b07d2f1f"},
    {"note-green", "#3a7d4e1f"},
    {"note-red", "#b1442f1a"},
    {"disp-complete", "#3a7d4e24"},
    {"disp-carry", "#2f6f6b21"},
    // the selection bar's destructive button: a red light enough to read on the ink pill
    {"selbar-danger", "#f2c9bf"},
    // the area tree: the default area's folder, other folders, task icons
    {"folder-default", "#b07d2f"},
    {"folder", "#8a8170"},
    {"folder-all", "#3a7d4e"},
    {"task-icon", "#6f685a"},
    {"task-icon-done", "#b3aa97"},
    {"task-ink", "#3a352b"},
    {"grip", "#c3baa6"},
    // the keyboard focus ring: 4.7 : 1 on paper, 4.1 : 1 on the rail
    {"focus", "#3a7d4e"},
};

// Returns the digit's value from 0 to 15, or -1 for any other character, which makes hexColour()
// reject the whole string.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct Families
{
    QString base;
    std::map<int, QString> byWeight; // weight → family name that selects that file
};

// One lasting record for each face, open to change: loadFonts() enters the family names by weight,
// and familyFor() reads them.
Families& families(Face face)
{
    static Families sans{QStringLiteral("IBM Plex Sans"), {}};
    static Families mono{QStringLiteral("IBM Plex Mono"), {}};
    return face == Face::Sans ? sans : mono;
}

// A weight without a file of its own falls back to the base family, and the weight set on the font
// is left to Qt's matching. Mono at 700 is such a case, since its files end at 600.
QString familyFor(Face face, int weight)
{
    const Families& f = families(face);
    const auto it = f.byWeight.find(weight);
    return it == f.byWeight.end() ? f.base : it->second;
}

// Whole-pixel font size × scale = the wanted size.
qreal scaleFor(qreal px)
{
    // QFont takes pixel sizes only as whole numbers, so fractional sizes are set larger and drawn
    // smaller. 13 gives 1, 10.5 gives 2 (a font of 21 px) and 12.25 gives 4 (49 px). A size such
    // as 12.3 fits none of them, gets 1 and is rounded by the caller. The tolerance absorbs
    // floating-point error.
    for (qreal k : {1.0, 2.0, 4.0, 8.0})
        if (std::abs(px * k - std::round(px * k)) < 1e-6)
            return k;
    return 1.0;
}

using FontKey = std::tuple<qreal, int, int, qreal, bool, bool>;

// The key holds the style's fields that shape the font; lineHeight is missing because it only
// matters for layout. A new field that changes the font has to join the key, or two different
// styles would share one entry.
std::map<FontKey, QFont>& fontCache()
{
    static std::map<FontKey, QFont> cache;
    return cache;
}

// Size and letter spacing come already scaled from the caller; the other properties do not depend
// on the scale.
QFont makeFont(const TextStyle& style, int pixelSize, qreal spacingPx)
{
    QFont f;
    QStringList names{familyFor(style.face, style.weight)};
    if (style.face == Face::Mono)
        names << QStringLiteral("monospace");
    f.setFamilies(names);
    f.setStyleHint(style.face == Face::Mono ? QFont::Monospace : QFont::SansSerif,
                   QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    f.setFixedPitch(style.face == Face::Mono);
    f.setWeight(QFont::Weight(style.weight));
    // Qt refuses a pixel size of zero or less, so a tiny style is held at 1.
    f.setPixelSize(std::max(1, pixelSize));
    // Capitals are a matter of the font: the string keeps its own case, and widths measured with
    // this font are those of the capitals.
    f.setCapitalization(style.caps ? QFont::AllUppercase : QFont::MixedCase);
    if (spacingPx != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacingPx);
    f.setStrikeOut(style.strike);
    return f;
}

// QTextLayout lays out a single paragraph and does not break at a newline; the line separator is
// the character that makes it start a new line. The text is taken by value, so the caller's string
// stays as it is.
QString withLineSeparators(QString text)
{
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// Lays wrapped text out in the scaled space; returns its height there.
qreal layoutWrapped(QTextLayout& layout, const QString& text, const TextStyle& style, qreal width, qreal k,
                    int alignment)
{
    layout.setText(withLineSeparators(text));
    QTextOption option;
    // Breaks between words where it can, and inside a word that is wider than the line, so that a
    // long unbroken text does not run out of the box.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Only the horizontal part goes to the layout; drawWrapped() works out the vertical placing
    // from the height returned here.
    option.setAlignment(Qt::Alignment(alignment & Qt::AlignHorizontal_Mask));
    layout.setTextOption(option);
    // The line height is a multiple of the font size, here in scaled units: 1.5 at 11.5 px with
    // scale 2 gives 34.5. Zero means that each line takes its natural height.
    const qreal fixed = style.lineHeight > 0 ? style.lineHeight * style.px * k : 0;
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the height is read, as it decides what the line contains.
        // At least 1 keeps a box of no width from giving Qt a zero or negative one.
        line.setLineWidth(std::max<qreal>(1, width * k));
        const qreal h = fixed > 0 ? fixed : line.height();
        // Centres the text in its line: if 14 units stand in a line of 16, 1 goes above and 1
        // below. With a line height below the natural one the offset turns negative, and
        // neighbouring lines close up evenly.
        line.setPosition(QPointF(0, y + (h - line.height()) / 2));
        y += h;
    }
    layout.endLayout();
    return y;
}

// Qt's own dotted focus rectangle is off: FocusRing draws the keyboard focus.
const char* const sheetTemplate = R"QSS(
* { outline: none; }
QToolTip { color: {ink}; background: {paper}; border: 1px solid {line-strong}; padding: 3px 6px; }

QWidget[ht="root"], QWidget[ht="surface"], QWidget[ht="main"] { background: {paper}; }
QWidget[ht="rail"] { background: {rail}; border-right: 1px solid {line}; }
QWidget[ht="topbar"] { background: {paper}; border-bottom: 1px solid {line}; }
QWidget[ht="sidebar"] { background: {panel}; border-right: 1px solid {line}; }
QWidget[ht="sidebar-foot"] { background: transparent; border-top: 1px solid {line}; }
QWidget[ht="banner"] { background: {paper}; border-bottom: 1px solid {line}; }
QWidget[ht="banner"][variant~="demo"] { background: {note-amber}; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }

QPushButton[ht="btn"] { border: 1px solid {line-strong}; background: {white}; color: {ink-2};
    padding: 7px 12px; border-radius: 8px; }
QPushButton[ht="btn"]:hover { background: {btn-hover}; }
QPushButton[ht="btn"][variant~="sm"] { padding: 5px 9px; border-radius: 7px; }
QPushButton[ht="btn"][variant~="primary"] { background: {green}; color: {white}; border-color: {transparent}; }
QPushButton[ht="btn"][variant~="primary"]:hover { background: {primary-hover}; }
QPushButton[ht="btn"][variant~="warn"] { background: {amber}; color: {white}; border-color: {transparent}; }
QPushButton[ht="btn"][variant~="warn"]:hover { background: {warn-hover}; }
QPushButton[ht="btn"][variant~="ghost"] { background: {hover}; border-color: {transparent}; }
QPushButton[ht="btn"][variant~="ghost"]:hover { background: {chip-closed}; }
QPushButton[ht="btn"][variant~="danger"] { border-color: {danger-border}; background: {danger-bg}; color: {red-deep}; }

QPushButton[ht="disp"] { border: 1px solid {line-strong}; background: {white}; color: {ink-3};
    border-radius: 6px; padding: 4px 8px; }
QPushButton[ht="disp"][variant~="complete"] { background: {disp-complete}; color: {green-deep}; border-color: {transparent}; }
QPushButton[ht="disp"][variant~="carry"] { background: {disp-carry}; color: {teal-ink}; border-color: {transparent}; }

QLineEdit[ht="filter"] { padding: 6px 24px 6px 9px; border: 1px solid {line-strong}; border-radius: 7px;
    background: {white}; color: {ink}; }
QLineEdit[ht="field-input"] { padding: 6px 8px; border: 1px solid {line-strong}; border-radius: 7px;
    background: {white}; color: {ink}; }
QLineEdit[ht="field-input"][variant~="invalid"] { border-color: {red}; background: {note-red}; }
QLineEdit[ht="hours-in"] { padding: 4px; border: 1px solid {line-strong}; border-radius: 6px;
    background: {white}; color: {ink}; }
QToolButton[ht="clear"] { border: none; background: transparent; color: {muted}; padding: 0; }
QToolButton[ht="clear"]:hover { color: {ink-3}; }

QFrame[ht="stat"] { border: 1px solid {line}; border-radius: 11px; background: {paper}; }
QFrame[ht="card"] { border: 1px solid {line}; border-radius: 12px; background: {paper}; }
QWidget[ht="tr"] { border-bottom: 1px solid {row-rule}; }
QWidget[ht="tr"]:hover { background: {row-hover}; }
QWidget[ht="tr"][group="true"] { background: {row-hover}; }
QWidget[ht="thead"] { border-bottom: 1px solid {line}; }
QWidget[ht="treerow"] { border-radius: 6px; }
QWidget[ht="treerow"]:hover { background: {hover}; }
QWidget[ht="treerow"][variant~="sel"] { background: {sel}; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 0; border: none; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; border: none; }
QScrollBar::handle { background: {line-strong}; border: 2px solid {panel}; border-radius: 5px; }
QScrollBar::handle:vertical { min-height: 28px; }
QScrollBar::handle:horizontal { min-width: 28px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QDialog[ht="dialog"] { background: {paper}; }
QDateEdit[ht="field-input"] { padding: 6px 8px; border: 1px solid {line-strong}; border-radius: 7px;
    background: {white}; color: {ink}; }
QCalendarWidget[ht="calendar"] QWidget#qt_calendar_navigationbar { background: {panel}; }
QCalendarWidget[ht="calendar"] QToolButton { color: {ink-2}; background: transparent; border: none;
    padding: 4px 8px; }
QCalendarWidget[ht="calendar"] QToolButton:hover { background: {hover}; }
QCalendarWidget[ht="calendar"] QAbstractItemView { background: {white}; color: {ink};
    selection-background-color: {green}; selection-color: {white}; }
QCalendarWidget[ht="calendar"] QAbstractItemView:disabled { color: {muted-2}; }
QCalendarWidget[ht="calendar"] QToolButton#qt_calendar_monthbutton { padding-right: 20px; }
QCalendarWidget[ht="calendar"] QToolButton::menu-indicator { subcontrol-origin: padding;
    subcontrol-position: center right; right: 5px; width: 10px; height: 10px; }
QCalendarWidget[ht="calendar"] QMenu { background: {paper}; border: 1px solid {line-strong}; padding: 4px; }
QCalendarWidget[ht="calendar"] QMenu::item { color: {ink}; padding: 4px 16px; border-radius: 5px; }
QCalendarWidget[ht="calendar"] QMenu::item:selected { background: {sel}; color: {green-deep}; }
)QSS";

} // namespace

// --- Palette ---------------------------------------------------------------

bool hasColour(std::string_view name)
{
    // Unlike colour(), this is silent about an unknown name, so it can be used to ask first.
    for (const NamedColour& c : namedColours)
        if (c.name == name)
            return true;
    return false;
}

QColor colour(std::string_view name)
{
    for (const NamedColour& c : namedColours)
        if (c.name == name)
            return hexColour(c.hex);
    // An unknown name does not stop the program but shows as glaring magenta. The length is passed
    // along because a string_view need not end in a zero.
    qWarning("unknown palette colour %.*s", int(name.size()), name.data());
    return QColor(255, 0, 255);
}

// Reads "#rrggbb" or "#rrggbbaa" and returns an invalid colour for anything else. QColor's own
// parser is no substitute, as it takes eight digits with alpha first. "#26231d1f" becomes 38, 35,
// 29 with alpha 31, about 12 %.
QColor hexColour(std::string_view hex)
{
    if ((hex.size() != 7 && hex.size() != 9) || hex.front() != '#')
        return {};
    // Alpha starts out opaque and is overwritten only if the loop runs a fourth time, for a string
    // of nine characters.
    int bytes[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < (hex.size() - 1) / 2; ++i) {
        const int hi = hexDigit(hex[1 + 2 * i]);
        const int lo = hexDigit(hex[2 + 2 * i]);
        if (hi < 0 || lo < 0)
            return {};
        bytes[i] = hi * 16 + lo;
    }
    return QColor(bytes[0], bytes[1], bytes[2], bytes[3]);
}

// The opaque colour seen when top lies on below; the alpha of below plays no part. Ink at 20 % on
// paper, 38 on 250 in red, gives 38 * 0.2 + 250 * 0.8 = 207.6.
QColor over(const QColor& top, const QColor& below)
{
    const qreal a = top.alphaF();
    const auto mix = [a](qreal t, qreal b) { return t * a + b * (1 - a); };
    return QColor::fromRgbF(float(mix(top.redF(), below.redF())), float(mix(top.greenF(), below.greenF())),
                            float(mix(top.blueF(), below.blueF())));
}

// The WCAG contrast ratio, from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 +
// 0.05). The order of the arguments does not matter. Alpha is ignored, so a translucent colour has
// to go through over() first.
qreal contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](qreal v) {
            // Undoes the sRGB curve, because the weights below apply to linear light and not to
            // stored channel values.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Qt style sheets read eight digits with alpha first, the other way round from the palette's
// table: "#26231d1f" comes out as "#1f26231d".
QString qss(const QColor& c)
{
    return c.name(QColor::HexArgb);
}

// --- Typefaces -------------------------------------------------------------

void registerAssets()
{
    // A static initialiser runs once, so further calls cost nothing and do not register the
    // resources again.
    static const bool registered = [] {
        initAssets();
        return true;
    }();
    Q_UNUSED(registered);
}

bool loadFonts()
{
    struct File
    {
        const char* path;
        Face face;
        int weight;
    };
    static const File files[] = {
        {":/fonts/IBMPlexSans_400Regular.ttf", Face::Sans, 400},
        {":/fonts/IBMPlexSans_500Medium.ttf", Face::Sans, 500},
        {":/fonts/IBMPlexSans_600SemiBold.ttf", Face::Sans, 600},
        {":/fonts/IBMPlexSans_700Bold.ttf", Face::Sans, 700},
        {":/fonts/IBMPlexMono_400Regular.ttf", Face::Mono, 400},
        {":/fonts/IBMPlexMono_500Medium.ttf", Face::Mono, 500},
        {":/fonts/IBMPlexMono_600SemiBold.ttf", Face::Mono, 600},
    };
    static bool done = false;
    static bool ok = true;
    // Later calls get the first result back; a failed load is not tried again.
    if (done)
        return ok;
    done = true;
    registerAssets();
    // Fonts made before the faces were known name the wrong families.
    fontCache().clear();
    for (const File& file : files) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file.path));
        const QStringList names = id < 0 ? QStringList{} : QFontDatabase::applicationFontFamilies(id);
        if (names.isEmpty()) {
            // One missing file makes the result false, but the remaining ones are still loaded.
            // The missing weight has no entry and uses the base family.
            ok = false;
            continue;
        }
        // A static face may be listed only under its own family ("… SemiBold");
        // asking for that family then selects this very file.
        Families& f = families(file.face);
        f.byWeight[file.weight] = names.contains(f.base) ? f.base : names.front();
    }
    return ok;
}

QString family(Face face)
{
    // The plain family name, without regard to weight; the name that selects a certain weight's
    // file comes from familyFor().
    return families(face).base;
}

// For places that need an ordinary QFont and cannot scale a painter. The size is rounded to whole
// pixels, halves upwards, so 10.5 becomes 11, and the letter spacing follows the rounded size.
// Painted text uses scaledFont() instead and keeps the exact size.
QFont font(const TextStyle& style)
{
    const int px = int(std::lround(style.px));
    return makeFont(style, px, style.letterEm * px);
}

// The font is scale times too large on purpose: callers multiply their widths by the scale before
// use, and divide what they measure by it. At 10.5 px with 0.06 em of spacing the scale is 2, the
// font 21 px and the spacing 1.26 px.
QFont scaledFont(const TextStyle& style, qreal* scale)
{
    const qreal k = scaleFor(style.px);
    if (scale)
        *scale = k;
    // Painted text asks for the same few fonts thousands of times a frame; a
    // fresh QFont each time redoes the font matching, a kept one does not.
    // Fonts are only made on the GUI thread; the cache is reset when the
    // program's faces are loaded.
    const auto key =
        std::make_tuple(style.px, style.weight, int(style.face), style.letterEm, style.caps, style.strike);
    auto& cache = fontCache();
    auto it = cache.find(key);
    if (it == cache.end())
        it =
            cache.emplace(key, makeFont(style, int(std::lround(style.px * k)), style.letterEm * style.px * k))
                .first;
    // Returned as a copy, which is cheap since QFont shares its data, and which stays usable after
    // loadFonts() clears the cache.
    return it->second;
}

// Measured at the scaled size and divided back, so fractional sizes give fractional widths;
// capitals and letter spacing are included, being part of the font.
qreal textWidth(const QString& text, const TextStyle& style)
{
    qreal k = 1;
    const QFontMetricsF metrics(scaledFont(style, &k));
    return metrics.horizontalAdvance(text) / k;
}

// The style's own multiple comes first, 1.45 at 11 px being 15.95; without one it is the font's
// natural height.
qreal lineHeight(const TextStyle& style)
{
    if (style.lineHeight > 0)
        return style.lineHeight * style.px;
    qreal k = 1;
    const QFontMetricsF metrics(scaledFont(style, &k));
    return metrics.height() / k;
}

QString elided(const QString& text, const TextStyle& style, qreal width)
{
    qreal k = 1;
    const QFontMetricsF metrics(scaledFont(style, &k));
    // The width is brought up to the font's scale before the comparison. The result is plain text
    // and needs no scaling back.
    return metrics.elidedText(text, Qt::ElideRight, width * k);
}

void drawText(QPainter& painter, const QRectF& rect, int alignment, const QString& text,
              const TextStyle& style, const QColor& c)
{
    qreal k = 1;
    const QFont f = scaledFont(style, &k);
    const QFontMetricsF metrics(f);
    // Rectangle and font grow by the scale while the painter shrinks by it, so the text lands
    // where the caller asked. With scale 2, x = 20 and width 100 become 40 and 200 under a painter
    // scaled by one half.
    const QRectF scaled(rect.x() * k, rect.y() * k, rect.width() * k, rect.height() * k);
    // Half a pixel of slack: a width computed by textWidth must not elide.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, scaled.width() + k * 0.5);
    // Scale, font and pen are changed only between save and restore, so the caller goes on
    // painting with its own.
    painter.save();
    painter.scale(1 / k, 1 / k);
    painter.setFont(f);
    painter.setPen(c);
    painter.drawText(scaled, alignment | Qt::TextSingleLine, shown);
    painter.restore();
}

qreal wrappedHeight(const QString& text, const TextStyle& style, qreal width)
{
    qreal k = 1;
    QTextLayout layout;
    layout.setFont(scaledFont(style, &k));
    // Runs the same layout as drawWrapped(), so a box given this height fits the text exactly. The
    // alignment passed is of no importance, since it shifts lines sideways and does not alter
    // their breaks.
    return layoutWrapped(layout, text, style, width, k, Qt::AlignLeft) / k;
}

void drawWrapped(QPainter& painter, const QRectF& rect, int alignment, const QString& text,
                 const TextStyle& style, const QColor& c)
{
    qreal k = 1;
    QTextLayout layout;
    layout.setFont(scaledFont(style, &k));
    const qreal height = layoutWrapped(layout, text, style, rect.width(), k, alignment) / k;
    qreal top = rect.top();
    // Without a vertical flag the text starts at the top. Nothing is clipped: text 50 high centred
    // in a box of 40 begins 5 above it and ends 5 below.
    if (alignment & Qt::AlignVCenter)
        top += (rect.height() - height) / 2;
    else if (alignment & Qt::AlignBottom)
        top += rect.height() - height;
    painter.save();
    painter.scale(1 / k, 1 / k);
    painter.setPen(c);
    layout.draw(&painter, QPointF(rect.left() * k, top * k));
    painter.restore();
}

// --- Named looks -----------------------------------------------------------

Look look(std::string_view name, std::string_view variant)
{
    // Looks for a whole word in the space-separated variant, so "sm" is not found in "small". For
    // "sm primary" the pieces are 0 to 2 and 3 to 10; then at becomes 11, beyond the length of 10,
    // and the loop ends. Where no space follows, the end is the end of the text.
    const auto has = [variant](std::string_view word) {
        std::size_t at = 0;
        while (at <= variant.size()) {
            const std::size_t end = std::min(variant.find(' ', at), variant.size());
            if (variant.substr(at, end - at) == word)
                return true;
            at = end + 1;
        }
        return false;
    };

    Look l;
    // Ink is the starting colour, and a branch sets only what differs from the defaults. A name
    // that matches none ends in the last branch, as 13 px text in ink, without a warning.
    l.colour = colour("ink");
    if (name == "title") {
        l.text = {15, 700};
    } else if (name == "subtitle") {
        l.text = {10.5};
        l.colour = colour("muted");
    } else if (name == "sidebar-head") {
        l.text = {10.5, 600, Face::Sans, 0.06, true};
        l.colour = colour("muted");
    } else if (name == "sidebar-foot") {
        // The last value is the line height as a multiple of the size: 1.5 at 10 px makes lines of
        // 15 px.
        l.text = {10, 400, Face::Sans, 0, false, false, 1.5};
        l.colour = colour("muted");
        l.padding = {13, 9, 13, 9};
        l.wrap = true;
    } else if (name == "empty") {
        l.text = {12.5};
        l.colour = colour("muted");
        l.wrap = true;
    } else if (name == "chip") {
        l.text = {10.5, 600, Face::Sans, 0.03, true};
        l.padding = {11, 5, 11, 5};
        l.radius = 999;
        // The first word that matches wins, and a variant with none of them gets the closed look.
        // The two chains have to test the same words in the same order, or a text would land on
        // another state's ground.
        const char* tone = has("ahead")      ? "teal-ink"
                           : has("today")    ? "green-deep"
                           : has("awaiting") ? "amber-deep"
                                             : "chip-closed-ink";
        const char* ground = has("ahead")      ? "chip-ahead"
                             : has("today")    ? "chip-today"
                             : has("awaiting") ? "chip-awaiting"
                                               : "chip-closed";
        l.colour = colour(tone);
        l.background = colour(ground);
    } else if (name == "tag") {
        l.text = {8.5, 400, Face::Sans, 0.04, true};
        l.colour = colour("tag-ink");
        l.background = colour("tag-bg");
        l.padding = {5, 2, 5, 2};
        l.radius = 4;
    } else if (name == "note") {
        l.text = {11, 400, Face::Sans, 0, false, false, 1.45};
        l.padding = {10, 7, 10, 7};
        l.radius = 7;
        l.wrap = true;
        // Text and ground are chosen by the same words in the same order, as with the chips; the
        // plain note is the fallback of both.
        l.colour = colour(has("amber")   ? "amber-deep"
                          : has("green") ? "green-deep"
                          : has("red")   ? "red-deep"
                                         : "ink-2");
        l.background = colour(has("amber")   ? "note-amber"
                              : has("green") ? "note-green"
                              : has("red")   ? "note-red"
                                             : "note-bg");
    } else if (name == "th") {
        // table cells: the table's cell holders carry the padding
        l.text = {9.5, 600, Face::Sans, 0.06, true};
        l.colour = colour("muted");
    } else if (name == "td") {
        l.text = {12.5};
    } else if (name == "stat-k") {
        l.text = {9.5, 600, Face::Sans, 0.06, true};
        l.colour = colour("muted");
    } else if (name == "stat-v") {
        l.text = {26, 600};
    } else if (name == "field-label") {
        l.text = {12, 500};
        l.colour = colour("ink-3");
    } else if (name == "banner-note") {
        l.text = {11.5, 500};
        l.colour = colour("amber-deep");
    } else if (name == "dialog") {
        // the message of a question or notice
        l.text = {13, 400, Face::Sans, 0, false, false, 1.45};
        l.wrap = true;
    } else if (name == "card-head") {
        l.text = {14, 700};
    } else if (name == "card-p") {
        l.text = {11.5, 400, Face::Sans, 0, false, false, 1.5};
        l.colour = colour("muted");
        l.wrap = true;
    } else if (name == "btn") {
        l.text = {has("sm") ? 10.5 : 11.5, 600};
        // The sheet's rules for these buttons name text colours as well, so a change here has to
        // be made there too; the same holds for "disp" below. Ground, border and padding come from
        // the sheet alone.
        l.colour = colour(has("primary") || has("warn") ? "white" : has("danger") ? "red-deep" : "ink-2");
    } else if (name == "disp") {
        l.text = {10, 600};
        l.colour = colour(has("complete") ? "green-deep" : has("carry") ? "teal-ink" : "ink-3");
    } else if (name == "rail-label") {
        l.text = {9.5, 600};
        l.colour = colour(has("active") ? "green-deep" : "ink-3");
    } else if (name == "brand") {
        l.text = {12, 700};
        l.colour = colour("white");
        l.background = colour("green-deep");
        l.radius = 8;
    } else if (name == "treerow") {
        // the name of a tree row: areas semi-bold, tasks medium, done muted and struck
        l.text = has("task") ? TextStyle{12, 500} : TextStyle{12.5, 600};
        l.colour = colour(has("task") ? "task-ink" : "ink");
        if (has("done")) {
            l.text.strike = true;
            l.colour = colour("muted");
        }
    } else if (name == "badge") {
        l.text = {10.5, 400, Face::Mono};
        l.colour = colour("muted");
    } else if (name == "hint") {
        l.text = {11};
        l.colour = colour("muted");
    } else if (name == "filter") {
        l.text = {11.5};
    } else if (name == "clear") {
        l.text = {10};
        l.colour = colour("muted");
    } else {
        l.text = {13};
    }
    // The general words come after the named looks so that they can override any of them. Their
    // order counts: "faint" beats "muted", and "bold" beats "medium".
    if (has("num")) {
        l.text.face = Face::Mono;
        // Semi-bold figures drop to medium in the mono face, so a "th" with "num" goes from 600 to
        // 500, while a "td" stays at 400. The large "stat-v" figure keeps its 600.
        if (l.text.weight == 600 && name != "stat-v")
            l.text.weight = 500;
    }
    // Text whose case means something (a device id) is drawn as it is.
    if (has("cased"))
        l.text.caps = false;
    if (has("muted"))
        l.colour = colour("muted");
    if (has("faint"))
        l.colour = colour("muted-2");
    if (has("medium"))
        l.text.weight = 500;
    if (has("bold"))
        l.text.weight = 700;
    if (has("wrap"))
        l.wrap = true;
    return l;
}

// The two properties are what the sheet's [ht="…"] and [variant~="…"] selectors test. The name is
// replaced as well as the variant; setVariant() changes the variant alone.
void setStyleName(QWidget* widget, const char* name, const QString& variant)
{
    widget->setProperty("ht", QString::fromLatin1(name));
    widget->setProperty("variant", variant);
    // A plain QWidget paints no background from a style sheet unless the attribute is set.
    // Buttons, line edits and frames paint theirs themselves and do without it.
    const bool drawsItself = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                             qobject_cast<QFrame*>(widget);
    if (!drawsItself)
        widget->setAttribute(Qt::WA_StyledBackground, true);
    // Makes Qt repaint the widget when the pointer enters or leaves, which the :hover rules depend
    // on.
    widget->setAttribute(Qt::WA_Hover, true);
    // A changed property does not by itself make Qt match the sheet's rules again; taking the
    // style off and putting it on does.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void setVariant(QWidget* widget, const QString& variant)
{
    // An unchanged variant returns early, which spares the widget a costly restyling when callers
    // set it on every refresh.
    if (widget->property("variant").toString() == variant)
        return;
    widget->setProperty("variant", variant);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// Compares whole words, as look() and the sheet's ~= do, so the order of words and extra spaces
// make no difference.
bool hasVariant(const QWidget* widget, const QString& word)
{
    return widget->property("variant").toString().split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(word);
}

QString styleName(const QWidget* widget)
{
    return widget->property("ht").toString();
}

// --- Application -----------------------------------------------------------

namespace {

// Whether the colour at `at` is the border of a style with rounded corners.
// The sheet draws such a border as edges and corner arcs that overlap where
// they meet, so a translucent colour comes out darker there: notches at
// every corner. Those borders get the colour as it shows over paper.
bool roundedBorder(const QString& sheet, qsizetype at)
{
    // Rule bodies open with "{ " and close with " }"; colours are "{name}".
    const auto body = [&sheet](qsizetype from) {
        // The space after the brace is what tells a rule's body from a colour token such as {ink}.
        // A rule that is not closed gives an empty view, in which no border-radius can be found.
        const qsizetype open = sheet.indexOf(QStringLiteral("{ "), from);
        const qsizetype close = open < 0 ? -1 : sheet.indexOf(QStringLiteral(" }"), open);
        return close < 0 ? QStringView() : QStringView(sheet).mid(open, close - open);
    };
    const qsizetype open = sheet.lastIndexOf(QStringLiteral("{ "), at);
    if (open < 0)
        return false;
    // The declaration starts after the last semicolon or, for the first one in a rule, after the
    // opening brace. For the colour in "{ border: 1px solid {line}" the text between is "border:
    // 1px solid", and border-color and border-bottom pass the test below as well.
    const qsizetype start = std::max(sheet.lastIndexOf(QLatin1Char(';'), at), open + 1);
    const QStringView property = QStringView(sheet).mid(start + 1, at - start - 1).trimmed();
    if (!property.startsWith(u"border") || property.startsWith(u"border-radius"))
        return false;
    if (body(open).contains(u"border-radius"))
        return true;
    // A variant's rule (the red border of a danger button) has the corners
    // of its style's own rule.
    const qsizetype previous = sheet.lastIndexOf(QStringLiteral(" }"), open);
    // The selector is the text between the end of the rule before and this rule's brace, or the
    // start of the sheet for the first rule.
    const qsizetype from = previous < 0 ? 0 : previous + 2;
    static const QRegularExpression styleName(QStringLiteral("\\[ht=\"[a-z0-9-]+\"\\]"));
    const QRegularExpressionMatch name = styleName.match(sheet.mid(from, open - from));
    if (!name.hasMatch())
        return false;
    // Goes through the rules that bear the name until one has rounded corners. The danger rule
    // sets only colours, but its [ht="btn"] leads to the plain button rule with its 8 px. Brackets
    // and quotes are part of the search, so a longer name does not match.
    for (qsizetype i = sheet.indexOf(name.captured()); i >= 0; i = sheet.indexOf(name.captured(), i + 1))
        if (body(i).contains(u"border-radius"))
            return true;
    return false;
}

} // namespace

QString styleSheet()
{
    QString sheet = QString::fromUtf8(sheetTemplate);
    // Matches only a name set tightly between braces; the bodies of rules have a space there and
    // are left alone.
    static const QRegularExpression token(QStringLiteral("\\{([a-z0-9-]+)\\}"));
    QString out;
    qsizetype last = 0;
    // The result is built apart from the template, which stays unchanged: the match positions, and
    // the one roundedBorder() gets, refer to the text before any replacement.
    for (auto it = token.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(sheet).mid(last, m.capturedStart() - last);
        const QColor c = colour(m.captured(1).toStdString());
        // A border left transparent stays so: it is no line.
        const bool opaque = c.alpha() > 0 && roundedBorder(sheet, m.capturedStart());
        // The same name can come out in two ways: {line-strong} around a button is mixed with
        // paper into an opaque colour, while {line} below the top bar, which has no rounded
        // corners, keeps its alpha.
        out += qss(opaque ? over(c, colour("paper")) : c);
        last = m.capturedEnd();
    }
    // The text after the last token, without which the sheet would end in the middle of a rule.
    out += QStringView(sheet).mid(last);
    return out;
}

void install(QApplication& app)
{
    // Has to come before the first font() call below, because the family names by weight are known
    // only after loading.
    loadFonts();
    // QApplication takes ownership of the style, so it is not deleted here.
    QApplication::setStyle(new KitStyle);
    app.setFont(font({13}));

    // Starts from the present palette, so roles not named here keep their colours. Set without a
    // colour group, each colour holds for disabled and inactive widgets too.
    QPalette p = app.palette();
    p.setColor(QPalette::Window, colour("canvas"));
    p.setColor(QPalette::WindowText, colour("ink"));
    p.setColor(QPalette::Base, colour("white"));
    p.setColor(QPalette::AlternateBase, colour("paper"));
    p.setColor(QPalette::Text, colour("ink"));
    p.setColor(QPalette::Button, colour("white"));
    p.setColor(QPalette::ButtonText, colour("ink-2"));
    p.setColor(QPalette::ToolTipBase, colour("paper"));
    p.setColor(QPalette::ToolTipText, colour("ink"));
    p.setColor(QPalette::Highlight, colour("green"));
    p.setColor(QPalette::HighlightedText, colour("white"));
    p.setColor(QPalette::PlaceholderText, colour("muted"));
    app.setPalette(p);
    app.setStyleSheet(styleSheet());
    installTextFieldFocusFirst();
    FocusRing::install();
}

} // namespace ht::style
