/*
 * Carries a block from the press on its grip to its landing, by filtering the application's mouse
 * events. A press arms the filter, a move past the start distance lifts the block onto a floating
 * preview, and a release tells the host and starts a glide. The state returns to Idle before the
 * glide runs, so gliding is tracked by the animation and not by the state. Preview and lifted
 * allocation are shared by both phases, which is why a new press first cancels whatever is left of
 * the last one.
 */
#include "planning/ui/block_move_gesture.h"

#include "kit/style.h"

#include <QApplication>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

namespace ht {

namespace {

// Pixels added on each side when a shadow is drawn. `origin` moves out by the same amount, so the
// pieces still lie exactly over their places on the board.
constexpr int shadowMargin = 18;

// The landing curve: cubic-bezier(.2, .8, .2, 1).
QEasingCurve landingCurve()
{
    // The curve starts at (0, 0) by itself; ending the segment at (1, 1) makes the glide stop
    // exactly on its end value.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.2, 0.8), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// The pieces on one pixmap with a deep soft shadow under each; `origin`
// receives where the pixmap's top-left corner lies in the window.
QPixmap composePieces(const std::vector<LiftedPiece>& pieces, bool shadow, QPoint& origin)
{
    QRect bounds;
    for (const LiftedPiece& p : pieces)
        bounds = bounds.united(p.rect);
    const int margin = shadow ? shadowMargin : 0;
    bounds.adjust(-margin, -margin, margin, margin);
    origin = bounds.topLeft();
    const qreal dpr = pieces.empty() ? 1.0 : pieces.front().pixmap.devicePixelRatio();
    // Allocated in device pixels, then painted in logical ones once the ratio is set: 100 x 40 at
    // ratio 2 gives 200 x 80. The first piece's ratio serves for all.
    QPixmap out((QSizeF(bounds.size()) * dpr).toSize());
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const LiftedPiece& p : pieces) {
        const QRectF r = QRectF(p.rect).translated(-bounds.topLeft());
        if (shadow) {
            // Layers of falling alpha stand in for a blur: drawn once per drag.
            painter.setPen(Qt::NoPen);
            // From the widest layer, grown by 12.8 px, to the narrowest, 1.6 px, all moved down by
            // 6. Where all eight overlap the alpha builds up to about 0.25.
            for (int i = 8; i >= 1; --i) {
                QColor shade = style::colour("ink");
                shade.setAlphaF(0.035);
                painter.setBrush(shade);
                const qreal grow = i * 1.6;
                painter.drawRoundedRect(r.adjusted(-grow, -grow + 6, grow, grow + 6), 6 + grow, 6 + grow);
            }
        }
        painter.drawPixmap(r.topLeft(), p.pixmap);
    }
    return out;
}

} // namespace

FloatingPixmap::FloatingPixmap(QWidget* window) : QWidget(window)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

void FloatingPixmap::setPixmap(const QPixmap& pixmap, double opacity)
{
    m_pixmap = pixmap;
    m_opacity = opacity;
    // Back to logical pixels, since widget sizes are counted in them.
    resize((QSizeF(pixmap.size()) / pixmap.devicePixelRatio()).toSize());
    update();
}

void FloatingPixmap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.drawPixmap(0, 0, m_pixmap);
}

BlockMoveGesture::BlockMoveGesture(Host& host, QWidget* owner) : m_host(host), m_owner(owner) {}

BlockMoveGesture::~BlockMoveGesture()
{
    // Cleans up without finish(), which would call the host while it may itself be going away. The
    // preview pointer is null if the window was destroyed first, and deleting null does nothing.
    qApp->removeEventFilter(this);
    if (m_state == State::Dragging)
        QApplication::restoreOverrideCursor();
    delete m_preview;
}

void BlockMoveGesture::press(const std::string& allocId, const QPointF& globalPos)
{
    // Must come before the fields are set, because finish() resets m_drag.
    cancel();
    m_drag = MoveDrag{allocId, 0, 0, std::nullopt};
    m_pressPos = globalPos;
    m_state = State::Pressed;
    qApp->installEventFilter(this);
}

void BlockMoveGesture::cancel()
{
    // A glide runs while the state is Idle, so the two need separate checks.
    if (gliding())
        endGlide();
    if (m_state != State::Idle)
        finish();
}

bool BlockMoveGesture::gliding() const
{
    return m_glide && m_glide->state() == QAbstractAnimation::Running;
}

QRect BlockMoveGesture::previewRect() const
{
    return m_preview && m_preview->isVisible() ? m_preview->geometry() : QRect();
}

bool BlockMoveGesture::eventFilter(QObject*, QEvent* event)
{
    // Installed on the application, the filter sees events for all its widgets; returning true
    // keeps moves and the left release from them. Other buttons' releases pass through.
    if (m_state == State::Idle)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        moveTo(static_cast<QMouseEvent*>(event)->globalPosition());
        return true;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        release();
        return true;
    default:
        return false;
    }
}

void BlockMoveGesture::moveTo(const QPointF& globalPos)
{
    const QPointF offset = globalPos - m_pressPos;
    if (m_state == State::Pressed) {
        if (offset.manhattanLength() < QApplication::startDragDistance())
            return;
        // Taken before setLifted, whose notice makes the host draw the block off its row. The rest
        // of the function runs in this same move, so the preview catches up with the pointer at
        // once.
        const std::vector<LiftedPiece> pieces = m_host.liftPieces(m_drag.allocId);
        if (pieces.empty() || !ensurePreview()) {
            finish();
            return;
        }
        m_firstPiece = pieces.front().rect;
        // composePieces fills m_origin here, and the later moves add the pointer's offset to it.
        m_preview->setPixmap(composePieces(pieces, true, m_origin), opacity);
        m_preview->move(m_origin);
        m_preview->show();
        m_preview->raise();
        m_state = State::Dragging;
        QApplication::setOverrideCursor(Qt::ClosedHandCursor);
        setLifted(m_drag.allocId);
    }
    m_drag.dx = offset.x();
    m_drag.dy = offset.y();
    m_preview->move(m_origin + offset.toPoint());
    // The preview lets the pointer through, so the board sees what lies beneath.
    const std::optional<BoardCellRef> target = m_host.moveTargetAt(globalPos);
    // Stored before the host is told, so that it finds the new target in drag() and receives the
    // old one to redraw.
    if (target != m_drag.target) {
        const std::optional<BoardCellRef> old = m_drag.target;
        m_drag.target = target;
        m_host.moveDecorChanged(old);
    }
}

void BlockMoveGesture::release()
{
    // Copied because finish() clears the drag and the state that the rest of this function needs.
    const MoveDrag drag = m_drag;
    const bool dragging = m_state == State::Dragging;
    const QRect released = m_firstPiece.translated(QPointF(drag.dx, drag.dy).toPoint());
    finish();
    if (!dragging || !drag.target)
        return; // the block falls back into place
    // The host must have applied the move first: glide() asks for the pieces at their new place.
    m_host.moveReleased(drag.allocId, *drag.target);
    glide(drag.allocId, released);
}

void BlockMoveGesture::finish()
{
    qApp->removeEventFilter(this);
    // Override cursors form a stack and the drag alone pushed one, so a press without movement
    // must not pop it.
    if (m_state == State::Dragging)
        QApplication::restoreOverrideCursor();
    m_state = State::Idle;
    if (m_preview)
        m_preview->hide();
    // The host is told after the reset, so a redraw of the old target no longer finds it in
    // drag().
    const std::optional<BoardCellRef> old = m_drag.target;
    m_drag = MoveDrag{};
    setLifted({});
    if (old)
        m_host.moveDecorChanged(old);
}

void BlockMoveGesture::glide(const std::string& allocId, const QRect& from)
{
    const std::vector<LiftedPiece> pieces = m_host.liftPieces(allocId);
    if (pieces.empty() || !ensurePreview())
        return;
    // The glide shows the block's first piece alone. Without a shadow there is no margin, so the
    // pixmap's corner is the piece's corner and `origin` goes unused.
    const LiftedPiece& landed = pieces.front();
    const QPoint distance = landed.rect.topLeft() - from.topLeft();
    if (std::abs(distance.x()) < 2 && std::abs(distance.y()) < 2)
        return;
    QPoint origin;
    m_preview->setPixmap(composePieces({landed}, false, origin), 1.0);
    m_preview->move(from.topLeft());
    m_preview->show();
    m_preview->raise();
    if (!m_glide) {
        m_glide = new QVariantAnimation(this);
        m_glide->setDuration(glideMillis);
        m_glide->setEasingCurve(landingCurve());
        connect(m_glide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            if (m_preview)
                m_preview->move(value.toPoint());
        });
        connect(m_glide, &QVariantAnimation::finished, this, [this] { endGlide(); });
    }
    m_glide->setStartValue(from.topLeft());
    m_glide->setEndValue(landed.rect.topLeft());
    // Keeps the block off its row while the preview travels; endGlide() puts it back.
    setLifted(allocId);
    m_glide->start();
}

void BlockMoveGesture::endGlide()
{
    if (m_glide)
        m_glide->stop();
    if (m_preview)
        m_preview->hide();
    setLifted({});
}

bool BlockMoveGesture::ensurePreview()
{
    if (!m_owner)
        return false;
    QWidget* window = m_owner->window();
    // The owner may have moved to another window. Deleting the preview clears the QPointer, so the
    // next test creates a new one in the right window.
    if (m_preview && m_preview->parentWidget() != window)
        delete m_preview;
    if (!m_preview)
        m_preview = new FloatingPixmap(window);
    return true;
}

void BlockMoveGesture::setLifted(std::string allocId)
{
    // Unchanged values stay silent, so finish() and endGlide() may both clear without extra
    // redraws.
    if (allocId == m_lifted)
        return;
    m_lifted = std::move(allocId);
    m_host.moveDecorChanged(std::nullopt);
}

} // namespace ht
