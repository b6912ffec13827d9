// The program's drawing of what the toolkit would draw from stock art: step
// fields and the arrow icons.
#include "kit/icons.h"
#include "kit/style.h"
#include "support/demo_farm_fixture.h"

#include <QApplication>
#include <QImage>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <gtest/gtest.h>

namespace ht {
namespace {

QImage rendered(QWidget& widget, qreal ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(style::colour("paper"));
    widget.render(&image);
    return image;
}

// The darkest lightness inside a rectangle given in logical pixels.
int darkest(const QImage& image, const QRect& rect, qreal ratio)
{
    int least = 255;
    const QRect device(rect.topLeft() * ratio, rect.size() * ratio);
    for (int y = device.top(); y <= device.bottom(); ++y)
        for (int x = device.left(); x <= device.right(); ++x)
            least = std::min(least, QColor(image.pixel(x, y)).lightness());
    return least;
}

// A step field is one of the program's fields: no rule between its text and
// its step buttons, and each button's chevron dark while it can step and
// faded at the end of the range, at an ordinary and a doubled ratio.
TEST(KitStyle, StepFieldArrowsSayWhetherTheyCanStep)
{
    testing::installStyle();
    for (const qreal ratio : {1.0, 2.0}) {
        for (const bool atTop : {true, false}) {
            QSpinBox field;
            field.setRange(0, 10);
            field.setValue(atTop ? 10 : 0);
            field.resize(72, 26);
            field.ensurePolished();
            const QImage image = rendered(field, ratio);
            QStyleOptionSpinBox option;
            option.initFrom(&field);
            option.buttonSymbols = field.buttonSymbols();
            option.frame = true;
            const auto rect = [&](QStyle::SubControl sub) {
                return field.style()->subControlRect(QStyle::CC_SpinBox, &option, sub, &field);
            };
            const QRect up = rect(QStyle::SC_SpinBoxUp);
            const QRect down = rect(QStyle::SC_SpinBoxDown);
            ASSERT_FALSE(up.isEmpty());
            ASSERT_FALSE(down.isEmpty());
            EXPECT_FALSE(up.intersects(rect(QStyle::SC_SpinBoxEditField)));
            const int upInk = darkest(image, up, ratio);
            const int downInk = darkest(image, down, ratio);
            EXPECT_LT(atTop ? downInk : upInk, 140) << "ratio " << ratio;
            EXPECT_GT(atTop ? upInk : downInk, 160) << "ratio " << ratio;
            const QRect rule(up.left() - 1, up.top() + 3, 1, down.bottom() - up.top() - 6);
            EXPECT_GT(darkest(image, rule, ratio), 245) << "a rule before the buttons at ratio " << ratio;
        }
    }
}

// The arrow icons the toolkit's widgets ask the style for (the calendar's
// month arrows, a file dialog's back, forward and up) are the kit's chevrons.
TEST(KitStyle, ArrowIconsAreTheKitsChevrons)
{
    testing::installStyle();
    const struct
    {
        QStyle::StandardPixmap icon;
        IconKind kind;
    } cases[] = {
        {QStyle::SP_ArrowLeft, IconKind::Previous},
        {QStyle::SP_ArrowBack, IconKind::Previous},
        {QStyle::SP_ArrowRight, IconKind::Next},
        {QStyle::SP_ArrowForward, IconKind::Next},
        {QStyle::SP_ArrowUp, IconKind::Up},
        {QStyle::SP_ArrowDown, IconKind::Down},
        {QStyle::SP_FileDialogToParent, IconKind::Up},
    };
    const QIcon::Mode modes[] = {QIcon::Normal, QIcon::Disabled};
    for (const auto& c : cases) {
        const QIcon shown = QApplication::style()->standardIcon(c.icon);
        const QIcon ours = makeIcon(c.kind, style::colour("ink-2"), style::colour("muted-2"));
        for (const QIcon::Mode mode : modes)
            EXPECT_EQ(shown.pixmap(QSize(16, 16), 2.0, mode).toImage(),
                      ours.pixmap(QSize(16, 16), 2.0, mode).toImage())
                << int(c.icon) << " mode " << int(mode);
    }
}

} // namespace
} // namespace ht
