// Rounded corners of the style sheet's cards, buttons and fields, rendered at
// the ratios of an ordinary and a doubled screen.
#include "kit/components.h"
#include "kit/style.h"
#include "support/demo_farm_fixture.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace ht {
namespace {

// The host's picture at a device pixel ratio, in device pixels.
QImage rendered(QWidget& host, qreal ratio)
{
    QImage image(host.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    host.render(&image);
    return image;
}

int lightness(QRgb pixel)
{
    return QColor(pixel).lightness();
}

// A translucent border drawn once is nowhere darker than along its straight
// edges; where the sheet's edges and corner arcs overlap, it was (notches at
// each corner, plainest at a doubled ratio). Outside the arc the parent's
// paper shows.
TEST(RoundedCorners, BorderIsEvenAroundEveryCorner)
{
    testing::installStyle();
    struct Case
    {
        const char* what;
        std::function<QWidget*(QWidget*)> make;
        int radius;
    };
    const Case cases[] = {
        {"card", [](QWidget* p) { return new Card(QStringLiteral("Sync folder"), {}, p); }, 12},
        {"stat card",
         [](QWidget* p) { return new StatCard(QStringLiteral("Hours"), QStringLiteral("48"), p); }, 11},
        {"button", [](QWidget* p) { return new Button(QStringLiteral("Close out"), {}, p); }, 8},
        {"danger button",
         [](QWidget* p) { return new Button(QStringLiteral("Reset"), QStringLiteral("danger"), p); }, 8},
        {"field",
         [](QWidget* p) {
             auto* field = new QLineEdit(p);
             style::setStyleName(field, "field-input");
             return field;
         },
         7},
    };
    const QColor paper = style::colour("paper");
    for (const Case& c : cases) {
        for (const qreal ratio : {1.0, 2.0}) {
            QWidget host;
            style::setStyleName(&host, "surface");
            auto* column = new QVBoxLayout(&host);
            column->setContentsMargins(8, 8, 8, 8);
            QWidget* widget = c.make(&host);
            column->addWidget(widget);
            host.resize(260, widget->sizeHint().height() + 16);
            host.ensurePolished();
            column->activate();
            const QImage image = rendered(host, ratio);
            const auto at = [&](int x, int y) { return image.pixel(int(x * ratio), int(y * ratio)); };
            const QRect box = widget->geometry();
            const int edge = lightness(at(box.center().x(), box.top()));
            ASSERT_LT(edge, lightness(paper.rgb())) << c.what << " has no border line";
            const int side = int(c.radius * ratio) + 2;
            const int x0 = int(box.left() * ratio);
            const int y0 = int(box.top() * ratio);
            const int x1 = int((box.right() + 1) * ratio) - 1;
            int darkest = 255;
            for (int dy = 0; dy < side; ++dy)
                for (int dx = 0; dx < side; ++dx)
                    for (const QPoint p : {QPoint(x0 + dx, y0 + dy), QPoint(x1 - dx, y0 + dy)})
                        darkest = std::min(darkest, lightness(image.pixel(p)));
            EXPECT_GE(darkest, edge) << c.what << " at ratio " << ratio;
            EXPECT_EQ(QColor(image.pixel(x0, y0)), paper) << c.what << " at ratio " << ratio;
            EXPECT_EQ(QColor(image.pixel(x1, y0)), paper) << c.what << " at ratio " << ratio;
        }
    }
}

} // namespace
} // namespace ht
