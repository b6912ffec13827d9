#pragma once

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QString>

#include <string_view>

class QApplication;
class QPainter;
class QRectF;
class QWidget;

// The application's one style module: palette tokens, typefaces, the looks
// of the named styles, the application style sheet and the painted text
// helpers. Widgets choose a style by name (dynamic properties "ht" and
// "variant"); no other file spells a colour.
namespace ht::style {

// --- Palette -------------------------------------------------------------

// A named colour: the palette ("paper", "ink-2", "green-deep", …) and the
// few fixed tints the shared controls use ("hover", "sel", "chip-today", …).
// An unknown name is a programming error: it warns and gives magenta.
QColor colour(std::string_view name);
// Whether the palette knows the name.
bool hasColour(std::string_view name);
// "#rrggbb" or "#rrggbbaa" with the alpha byte LAST, as colours are written
// throughout this program; an invalid text gives an invalid QColor. This is
// the only place that converts such texts (Qt itself reads eight digits as
// alpha first).
QColor hexColour(std::string_view hex);
// An opaque colour: `top` laid over the opaque `below` by its alpha.
QColor over(const QColor& top, const QColor& below);
// The contrast ratio of two opaque colours (1 to 21) as legibility
// guidelines measure it; body text wants 4.5 or more.
qreal contrastRatio(const QColor& a, const QColor& b);
// A colour as the style sheet reads it.
QString qss(const QColor& colour);

// --- Typefaces -----------------------------------------------------------

enum class Face { Sans, Mono };

// Registers the embedded resources (fonts, the program icon); idempotent.
void registerAssets();

// Registers the embedded IBM Plex faces. Returns false when any file could
// not be registered (the fallback faces are then used for it).
bool loadFonts();
// The family name to ask for; the matching weight's own file answers.
QString family(Face face);

struct TextStyle
{
    qreal px = 13; // logical pixels, fractions allowed
    int weight = 400;
    Face face = Face::Sans;
    qreal letterEm = 0; // extra letter spacing in em of px
    bool caps = false;  // drawn in capitals; the text itself is unchanged
    bool strike = false;
    qreal lineHeight = 0; // multiple of px for wrapped text; 0: the face's own
};

// A font for widgets that draw their own text (line edits, check boxes):
// Qt rounds its size to whole pixels.
QFont font(const TextStyle& style);
// The exact font: a whole-pixel font `scale` times too large, to be drawn on
// a painter scaled by 1 / scale. Qt rounds every font to whole pixels, so
// 9.5 px text is a 19 px font drawn at half size.
QFont scaledFont(const TextStyle& style, qreal* scale);

qreal textWidth(const QString& text, const TextStyle& style);
// Height of one line: the face's own, or lineHeight × px when set.
qreal lineHeight(const TextStyle& style);
QString elided(const QString& text, const TextStyle& style, qreal width);
// One line, elided to the rectangle's width, aligned by Qt alignment flags.
void drawText(QPainter& painter, const QRectF& rect, int alignment, const QString& text,
              const TextStyle& style, const QColor& colour);
// Word-wrapped text; returns the height it needs for the width.
qreal wrappedHeight(const QString& text, const TextStyle& style, qreal width);
void drawWrapped(QPainter& painter, const QRectF& rect, int alignment, const QString& text,
                 const TextStyle& style, const QColor& colour);

// --- Named looks ---------------------------------------------------------

// What a painted element of a named style looks like.
struct Look
{
    TextStyle text;
    QColor colour;
    QColor background; // invalid: none
    QColor border;     // invalid: none
    QMarginsF padding;
    qreal radius = 0; // a radius of 999 draws a pill
    bool wrap = false;
};

// The look of a named style with its variant words ("chip" "today",
// "note" "amber", "btn" "primary sm"). Unknown names give the body text.
Look look(std::string_view name, std::string_view variant = {});

// Sets the style name and variant on a widget and polishes it again so the
// style sheet takes effect; containers also get a styled background.
void setStyleName(QWidget* widget, const char* name, const QString& variant = {});
void setVariant(QWidget* widget, const QString& variant);
// Whether the variant words of the widget include the word.
bool hasVariant(const QWidget* widget, const QString& word);
QString styleName(const QWidget* widget);

// --- Application ---------------------------------------------------------

// The one application style sheet.
QString styleSheet();
// Fonts, application font, palette and style sheet for the whole program.
void install(QApplication& app);

} // namespace ht::style
