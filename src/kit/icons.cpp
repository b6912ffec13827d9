/*
 * Turns an icon kind and a colour into an SVG string, rasterises it at the device's pixel size and
 * keeps the resulting pixmap for reuse. Both ways of showing an icon end in paintIcon, which owns
 * the cache: IconWidget calls it from its paint event, and the QIcon engine calls it from paint,
 * which its pixmap methods also go through. The cache is a plain static hash of pixmaps without a
 * lock, so painting belongs on the GUI thread.
 */
#include "kit/icons.h"

#include <QHash>
#include <QIconEngine>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>

namespace ht {

namespace {

// Shared by Folder and Areas, which differ only in opacity (0.9 against 1).
constexpr const char* folderPath = "M3 6.5C3 5.7 3.6 5 4.4 5H9l2 2h8.6c.8 0 1.4.6 1.4 1.4v8.2c0 .8-.6 "
                                   "1.4-1.4 1.4H4.4C3.6 18 3 17.4 3 16.6V6.5Z";

// Folds the colour's own alpha into the shape's factor, because the SVG colour is written without
// alpha. A colour at alpha 0.5 on a folder (0.9) gives about 0.45.
QString opacity(const QColor& colour, qreal factor)
{
    return QString::number(colour.alphaF() * factor, 'f', 3);
}

QString shapes(IconKind kind, const QString& rgb, const QColor& colour)
{
    // Only %1 is filled here. The %2 left over is then the lowest marker, so fill.arg(opacity(…))
    // in each case lands in fill-opacity.
    const QString fill = QStringLiteral("fill=\"%1\" fill-opacity=\"%2\"").arg(rgb);
    switch (kind) {
    case IconKind::Folder:
        return QStringLiteral("<path %1 d=\"%2\"/>")
            .arg(fill.arg(opacity(colour, 0.9)), QLatin1String(folderPath));
    case IconKind::Areas:
        return QStringLiteral("<path %1 d=\"%2\"/>")
            .arg(fill.arg(opacity(colour, 1)), QLatin1String(folderPath));
    case IconKind::Task: {
        const QString stroke =
            QStringLiteral(
                "stroke=\"%1\" stroke-opacity=\"%2\" stroke-width=\"1.4\" stroke-linejoin=\"round\" "
                "stroke-linecap=\"round\"")
                .arg(rgb, opacity(colour, 0.7));
        // %2 stands twice, so one stroke string outlines both the sheet and its fold. The fold has
        // no fill, since it lies inside the sheet and would darken the faint body there.
        return QStringLiteral(
                   "<path %1 %2 d=\"M6 3h8l4 4v13.5c0 .3-.2.5-.5.5H6a.5.5 0 0 1-.5-.5v-17c0-.3.2-.5.5-.5Z\"/>"
                   "<path fill=\"none\" %2 d=\"M14 3v4h4\"/>")
            .arg(fill.arg(opacity(colour, 0.16)), stroke);
    }
    case IconKind::Planning:
        return QStringLiteral("<g %1><rect x=\"3\" y=\"5\" width=\"12\" height=\"3\" rx=\"1.5\"/>"
                              "<rect x=\"7\" y=\"10.5\" width=\"14\" height=\"3\" rx=\"1.5\"/>"
                              "<rect x=\"3\" y=\"16\" width=\"9\" height=\"3\" rx=\"1.5\"/></g>")
            .arg(fill.arg(opacity(colour, 1)));
    case IconKind::Report:
        return QStringLiteral("<g %1><rect x=\"4\" y=\"12\" width=\"4\" height=\"8\" rx=\"1\"/>"
                              "<rect x=\"10\" y=\"7\" width=\"4\" height=\"13\" rx=\"1\"/>"
                              "<rect x=\"16\" y=\"4\" width=\"4\" height=\"16\" rx=\"1\"/></g>")
            .arg(fill.arg(opacity(colour, 1)));
    case IconKind::Previous:
    case IconKind::Next:
    case IconKind::Up:
    case IconKind::Down:
    case IconKind::Undo:
    case IconKind::Redo: {
        const QString stroke =
            QStringLiteral("fill=\"none\" stroke=\"%1\" stroke-opacity=\"%2\" stroke-width=\"2.6\" "
                           "stroke-linecap=\"round\" stroke-linejoin=\"round\"")
                .arg(rgb, opacity(colour, 1));
        // The last branch serves Redo without testing for it: a kind added to this group of cases
        // needs its own branch, or it is drawn as the redo arrow.
        const char* d = kind == IconKind::Previous ? "M15 5l-7 7 7 7"
                        : kind == IconKind::Next   ? "M9 5l7 7-7 7"
                        : kind == IconKind::Up     ? "M5 15.5l7-7 7 7"
                        : kind == IconKind::Down   ? "M5 8.5l7 7 7-7"
                        : kind == IconKind::Undo   ? "M9 15L3.5 9.5 9 4M4 9.5h10a6 6 0 0 1 0 12h-3"
                                                   : "M15 15l5.5-5.5L15 4M20 9.5H10a6 6 0 0 0 0 12h3";
        return QStringLiteral("<path %1 d=\"%2\"/>").arg(stroke, QLatin1String(d));
    }
    case IconKind::Workers:
        return QStringLiteral("<g %1><circle cx=\"8.5\" cy=\"8\" r=\"3\"/>"
                              "<path d=\"M2.8 19c0-3 2.6-5 5.7-5s5.7 2 5.7 5z\"/>"
                              "<circle cx=\"17.2\" cy=\"9\" r=\"2.4\"/>"
                              "<path d=\"M15 19c.1-2 .7-3.3 2-4.1 2.4-.1 4.2 1.7 4.2 4.1z\"/></g>")
            .arg(fill.arg(opacity(colour, 1)));
    }
    // Reached only by a value outside the enum. The switch has no default label, so a compiler can
    // warn about a new kind without a case.
    return {};
}

// Used when an IconWidget is given a size of zero or less. The subclasses at the end pass their
// sizes themselves, so a change here does not reach them.
int defaultSize(IconKind kind)
{
    switch (kind) {
    case IconKind::Folder:
        return 15;
    case IconKind::Task:
        return 13;
    default:
        return 19;
    }
}

// A QIcon whose every picture is painted from the shape at the size and
// ratio asked for.
class ShapeIconEngine final : public QIconEngine
{
public:
    ShapeIconEngine(IconKind kind, const QColor& colour, const QColor& disabled)
        : m_kind(kind), m_colour(colour), m_disabled(disabled)
    {
    }

    // Only the Disabled mode changes the colour; active and selected icons look like normal ones,
    // and the on/off state is ignored.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        paintIcon(*painter, QRectF(rect), m_kind, mode == QIcon::Disabled ? m_disabled : m_colour);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // `size` is in device pixels already.
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        // Must precede the painter, because paintIcon reads the ratio from the device. With a size
        // of 38 × 38 and a scale of 2, the rectangle passed on is 19 × 19 and paintIcon multiplies
        // it back to 38 pixels.
        pixmap.setDevicePixelRatio(scale);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), (QSizeF(size) / scale).toSize()), mode, state);
        return pixmap;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new ShapeIconEngine(m_kind, m_colour, m_disabled); }
    // Names the kind of engine, not the picture: it is the same for every shape and colour.
    QString key() const override { return QStringLiteral("ht-shape"); }

private:
    IconKind m_kind;
    QColor m_colour;
    QColor m_disabled;
};

} // namespace

QIcon makeIcon(IconKind kind, const QColor& colour, const QColor& disabled)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new ShapeIconEngine(kind, colour, disabled));
}

QByteArray iconSvg(IconKind kind, const QColor& colour)
{
    const QString rgb = colour.name(QColor::HexRgb);
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" width=\"24\" "
                          "height=\"24\">%1</svg>")
        .arg(shapes(kind, rgb, colour))
        .toUtf8();
}

// The whole caption has to be the glyph; a caption with further text gives none.
std::optional<IconKind> glyphIconKind(const QString& caption)
{
    if (caption == QStringLiteral("‹"))
        return IconKind::Previous;
    if (caption == QStringLiteral("›"))
        return IconKind::Next;
    if (caption == QStringLiteral("↶"))
        return IconKind::Undo;
    if (caption == QStringLiteral("↷"))
        return IconKind::Redo;
    return std::nullopt;
}

void paintIcon(QPainter& painter, const QRectF& rect, IconKind kind, const QColor& colour)
{
    // The device actually painted on: a widget rendered into a pixmap of
    // another ratio paints there, not at its screen's ratio.
    const QPaintDevice* target =
        painter.paintEngine() ? painter.paintEngine()->paintDevice() : painter.device();
    const qreal dpr = target ? target->devicePixelRatioF() : 1.0;
    // Rounds up so that a fractional size is not cut short: 15 logical pixels at a ratio of 1.25
    // are 18.75, hence 19 device pixels.
    const int w = int(std::ceil(rect.width() * dpr));
    const int h = int(std::ceil(rect.height() * dpr));
    if (w <= 0 || h <= 0)
        return;
    // Entries stay until the program ends, one for each kind, colour and pixel size drawn.
    static QHash<QString, QPixmap> cache;
    // The colour goes in with its alpha, since opacity is baked into the picture. The ratio needs
    // no place of its own: 15 px at ratio 2 and 30 px at ratio 1 are the same 30 × 30 pixmap.
    const QString key =
        QStringLiteral("%1|%2|%3x%4").arg(int(kind)).arg(colour.name(QColor::HexArgb)).arg(w).arg(h);
    auto it = cache.find(key);
    if (it == cache.end()) {
        QPixmap pixmap(w, h);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(iconSvg(kind, colour));
        renderer.render(&p, QRectF(0, 0, w, h));
        p.end();
        it = cache.insert(key, pixmap);
    }
    // A copy, so that setting the ratio leaves the shared cache entry as it was.
    QPixmap pixmap = *it;
    pixmap.setDevicePixelRatio(dpr);
    // A pixmap drawn off the device pixel grid is resampled and blurs: callers
    // centre icons at half pixels, so snap the corner to the nearest pixel.
    QPointF at = rect.topLeft();
    const QTransform transform = painter.combinedTransform();
    // Under a scale or rotation the shift below, measured after the transform, would not fit the
    // painter's own coordinates, so the corner is left alone.
    if (transform.type() <= QTransform::TxTranslate) {
        const QPointF onDevice = transform.map(at);
        // At ratio 1 a corner at x = 10.5 rounds to 11, and the icon moves right by half a pixel.
        const QPointF snapped(std::round(onDevice.x() * dpr) / dpr, std::round(onDevice.y() * dpr) / dpr);
        at += snapped - onDevice;
    }
    painter.drawPixmap(at, pixmap);
}

std::optional<IconKind> railIconKind(std::string_view name)
{
    if (name == "planning")
        return IconKind::Planning;
    if (name == "areas")
        return IconKind::Areas;
    if (name == "report")
        return IconKind::Report;
    if (name == "workers")
        return IconKind::Workers;
    return std::nullopt;
}

IconWidget::IconWidget(IconKind kind, int size, const QColor& colour, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_colour(colour)
{
    setFixedSize(size > 0 ? size : defaultSize(kind), size > 0 ? size : defaultSize(kind));
    // Clicks and hovering pass through to the widget beneath, so an icon placed on a row or button
    // does not swallow them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconWidget::setColour(const QColor& colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

void IconWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An invalid colour means the palette's, looked up at each paint, so setColour with an empty
    // QColor returns the icon to the surrounding text colour.
    paintIcon(painter, QRectF(rect()), m_kind,
              m_colour.isValid() ? m_colour : palette().color(QPalette::WindowText));
}

FolderIcon::FolderIcon(const QColor& colour, QWidget* parent)
    : IconWidget(IconKind::Folder, 15, colour, parent)
{
}

TaskIcon::TaskIcon(const QColor& colour, QWidget* parent) : IconWidget(IconKind::Task, 13, colour, parent) {}

// An unknown name is not reported: it shows the planning icon.
RailIcon::RailIcon(std::string_view name, const QColor& colour, QWidget* parent)
    : IconWidget(railIconKind(name).value_or(IconKind::Planning), 19, colour, parent)
{
}

} // namespace ht
