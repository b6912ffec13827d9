#pragma once

#include <QProxyStyle>

namespace ht {

// The toolkit style under the program's style sheet, with the program's own
// drawing where the toolkit would show its stock art: the arrows of step
// fields, drop-downs and menu buttons, the arrow icons (the calendar's month
// arrows, a file dialog's back, forward and up), and a step field itself, a
// field of the program's look whose step buttons carry its chevrons.
class KitStyle final : public QProxyStyle
{
    Q_OBJECT
public:
    KitStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace ht
