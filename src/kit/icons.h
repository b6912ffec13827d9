#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

#include <optional>
#include <string_view>

class QPainter;
class QRectF;

namespace ht {

// The small icons of the shell: SVG shapes in a 24 × 24 box, drawn in the
// colour asked for.
enum class IconKind { Folder, Task, Planning, Areas, Report, Workers, Previous, Next, Up, Down, Undo, Redo };

// The inline SVG document of an icon in a colour.
QByteArray iconSvg(IconKind kind, const QColor& colour);
// Paints the icon into the rectangle (cached per colour, size and pixel ratio).
void paintIcon(QPainter& painter, const QRectF& rect, IconKind kind, const QColor& colour);
// The icon for the toolkit's widgets that show a QIcon (a tool button, the
// calendar's month arrows): drawn from the shape at the ratio it is shown at,
// so it is as crisp on a doubled screen; disabled it is drawn in `disabled`.
QIcon makeIcon(IconKind kind, const QColor& colour, const QColor& disabled);
// The drawn icon that stands for a one-glyph button caption ("‹", "›", "↶",
// "↷"): at small sizes those glyphs come out a few pixels tall, so buttons
// paint the icon instead and keep the caption as their text.
std::optional<IconKind> glyphIconKind(const QString& caption);
// The rail icon of a nav item's icon name ("planning", "areas", "report", "workers").
std::optional<IconKind> railIconKind(std::string_view name);

// A fixed-size icon widget. Without a colour it takes the surrounding text
// colour (the palette's WindowText).
class IconWidget : public QWidget
{
    Q_OBJECT
public:
    IconWidget(IconKind kind, int size, const QColor& colour = {}, QWidget* parent = nullptr);

    IconKind kind() const { return m_kind; }
    QColor colour() const { return m_colour; }
    void setColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconKind m_kind;
    QColor m_colour;
};

// A folder with a tab, 15 px, at 90 % opacity.
class FolderIcon final : public IconWidget
{
    Q_OBJECT
public:
    explicit FolderIcon(const QColor& colour = {}, QWidget* parent = nullptr);
};

// A sheet with a folded corner, 13 px.
class TaskIcon final : public IconWidget
{
    Q_OBJECT
public:
    explicit TaskIcon(const QColor& colour = {}, QWidget* parent = nullptr);
};

// One of the four rail icons, 19 px.
class RailIcon final : public IconWidget
{
    Q_OBJECT
public:
    explicit RailIcon(std::string_view name, const QColor& colour = {}, QWidget* parent = nullptr);
};

} // namespace ht
