/*
 * A proxy over Fusion that draws arrows, spin boxes and arrow icons in the program's own look and
 * hands other requests to the base style. For a spin box, subControlRect decides the layout and
 * drawComplexControl asks it for the button rectangles, so what is painted follows the geometry Qt
 * gets from the style. The chevrons come from paintIcon or makeIcon and share their shapes with
 * the other icons.
 */
#include "kit/kit_style.h"

#include "kit/icons.h"
#include "kit/style.h"

#include <QAbstractSpinBox>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>
#include <optional>

namespace ht {

namespace {

// Width of a step field's buttons, and the field's corner radius, as the
// hours inputs have.
constexpr int stepButtonWidth = 16;
constexpr qreal fieldRadius = 6;

// Plus and minus spin symbols become the same up and down chevrons as arrows. An empty result
// tells drawPrimitive to leave the element to Fusion.
std::optional<IconKind> arrowKind(QStyle::PrimitiveElement element)
{
    switch (element) {
    case QStyle::PE_IndicatorArrowUp:
    case QStyle::PE_IndicatorSpinUp:
    case QStyle::PE_IndicatorSpinPlus:
        return IconKind::Up;
    case QStyle::PE_IndicatorArrowDown:
    case QStyle::PE_IndicatorSpinDown:
    case QStyle::PE_IndicatorSpinMinus:
        return IconKind::Down;
    case QStyle::PE_IndicatorArrowLeft:
        return IconKind::Previous;
    case QStyle::PE_IndicatorArrowRight:
        return IconKind::Next;
    default:
        return std::nullopt;
    }
}

// A chevron centred in the rectangle, its box `side` logical pixels.
void paintChevron(QPainter& painter, const QRectF& rect, IconKind kind, qreal side, const QColor& colour)
{
    const QRectF box(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    paintIcon(painter, box, kind, colour);
}

} // namespace

// QProxyStyle takes ownership of the Fusion style created here.
KitStyle::KitStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    const std::optional<IconKind> kind = arrowKind(element);
    if (!kind) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const bool enabled = option->state & State_Enabled;
    // An enabled arrow follows the palette of the widget being drawn, while a disabled one has a
    // fixed colour.
    const QColor colour = enabled ? option->palette.color(QPalette::ButtonText) : style::colour("muted-2");
    // The stock arrow fills its rectangle; the chevron's stroke sits inside
    // two thirds of its box, so the box is a little larger than the arrow was.
    const qreal side = std::clamp<qreal>(std::min(option->rect.width(), option->rect.height()), 8, 16);
    paintChevron(*painter, QRectF(option->rect), *kind, side, colour);
}

QRect KitStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                               const QWidget* widget) const
{
    // The cast gives null when the option is of another type, and such a call goes to Fusion like
    // any other control.
    const auto* spin =
        control == CC_SpinBox ? qstyleoption_cast<const QStyleOptionSpinBox*>(option) : nullptr;
    if (!spin)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    // The buttons stacked at the right end inside the 1 px border, the text
    // field the rest; no buttons, no column for them.
    const QRect inner = spin->rect.adjusted(1, 1, -1, -1);
    const bool buttons = spin->buttonSymbols != QAbstractSpinBox::NoButtons;
    const int column = buttons ? stepButtonWidth : 0;
    // An odd height gives its spare pixel to the lower button. A 60 × 27 field at the origin has
    // an inner height of 25: the upper button takes 12 rows from y = 1, the lower 13 from y = 13.
    const int upHeight = inner.height() / 2;
    switch (sub) {
    case SC_SpinBoxFrame:
        return spin->rect;
    case SC_SpinBoxEditField:
        // Four pixels of padding on the left; on the right the text stops where the buttons begin.
        // In a field 60 wide it covers x = 5 to 42.
        return inner.adjusted(4, 0, -column, 0);
    case SC_SpinBoxUp:
        // QRect::right() is the last pixel inside, hence the + 1: with right() at 58 and a column
        // of 16 the button starts at x = 43.
        return buttons ? QRect(inner.right() - column + 1, inner.top(), column, upHeight) : QRect();
    case SC_SpinBoxDown:
        return buttons ? QRect(inner.right() - column + 1, inner.top() + upHeight, column,
                               inner.height() - upHeight)
                       : QRect();
    default:
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

void KitStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                  QPainter* painter, const QWidget* widget) const
{
    const auto* spin =
        control == CC_SpinBox ? qstyleoption_cast<const QStyleOptionSpinBox*>(option) : nullptr;
    if (!spin) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The field: white, in the border the program's fields have (drawn as
    // one path, so its corners are even), the keyboard focus left to the ring.
    const bool enabled = spin->state & State_Enabled;
    painter->setPen(QPen(style::over(style::colour("line-strong"), style::colour("paper")), 1));
    painter->setBrush(spin->palette.color(QPalette::Base));
    // Moved in by half a pixel so that the 1 px pen covers whole pixels and stays inside the
    // rectangle.
    painter->drawRoundedRect(QRectF(spin->rect).adjusted(0.5, 0.5, -0.5, -0.5), fieldRadius, fieldRadius);
    if (spin->buttonSymbols != QAbstractSpinBox::NoButtons) {
        const struct
        {
            SubControl sub;
            IconKind kind;
            QAbstractSpinBox::StepEnabledFlag step;
        } buttons[] = {
            {SC_SpinBoxUp, IconKind::Up, QAbstractSpinBox::StepUpEnabled},
            {SC_SpinBoxDown, IconKind::Down, QAbstractSpinBox::StepDownEnabled},
        };
        for (const auto& b : buttons) {
            const QRect rect = subControlRect(control, spin, b.sub, widget);
            // A field at its limit loses the matching step flag, so that one button turns muted
            // and gets no highlight while the other still works.
            const bool can = enabled && (spin->stepEnabled & b.step);
            const bool active = can && (spin->activeSubControls & b.sub);
            if (active && (spin->state & (State_Sunken | State_MouseOver))) {
                painter->setPen(Qt::NoPen);
                // Pressed wins over hovered when both states are set.
                painter->setBrush(style::colour(spin->state & State_Sunken ? "chip-closed" : "hover"));
                painter->drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 3, 3);
            }
            // The chevron may be 2 px taller than its button but never more than 12: a button 8
            // high gets 10, one 13 high gets 12.
            paintChevron(*painter, QRectF(rect), b.kind, std::min(rect.height() + 2, 12),
                         style::colour(can ? "ink-3" : "muted-2"));
        }
    }
    // Gives the caller back its pen, brush and render hints, all changed above.
    painter->restore();
}

// Serves widgets that ask the style for arrow icons; the file dialog's parent-folder button shares
// the up chevron.
QIcon KitStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    const auto kind = [icon]() -> std::optional<IconKind> {
        switch (icon) {
        case SP_ArrowLeft:
        case SP_ArrowBack:
            return IconKind::Previous;
        case SP_ArrowRight:
        case SP_ArrowForward:
            return IconKind::Next;
        case SP_ArrowUp:
        case SP_FileDialogToParent:
            return IconKind::Up;
        case SP_ArrowDown:
            return IconKind::Down;
        default:
            return std::nullopt;
        }
    }();
    if (kind)
        return makeIcon(*kind, style::colour("ink-2"), style::colour("muted-2"));
    return QProxyStyle::standardIcon(icon, option, widget);
}

} // namespace ht
