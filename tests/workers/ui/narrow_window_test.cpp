// The Workers section in a window 1100 px wide: nothing is cut and the
// fields keep their cards' padding.
#include "kit/components.h"
#include "kit/style.h"
#include "support/demo_window_fixture.h"
#include "workers/settings_data.h"
#include "workers/ui/roster_page.h"
#include "workers/ui/settings_pane.h"
#include "workers/ui/workers_view.h"

#include <QLineEdit>

namespace ht {
namespace {

struct NarrowWindow : testing::DemoWindow
{
    // Events are processed after navigating so that the section is built and laid out before a
    // test measures it. The check is an EXPECT because gtest's fatal assertions cannot be used in
    // a constructor.
    NarrowWindow() : DemoWindow(QSize(1100, 640))
    {
        root->navigate(QStringLiteral("workers"));
        QApplication::processEvents();
        view = qobject_cast<WorkersView*>(root->section());
        EXPECT_NE(view, nullptr);
    }
    // Stays null when the section is of another type, which is why each test asserts it before
    // going on.
    WorkersView* view = nullptr;
};

// Drawn in full: no ancestor cuts it.
void expectUncut(QWidget* widget, const QString& what)
{
    // A widget clipped by a parent or scrolled partly out of sight has a visible region smaller
    // than its own rectangle.
    EXPECT_EQ(widget->visibleRegion().boundingRect(), widget->rect()) << what.toStdString();
}

TEST(NarrowWindow, TheRosterShowsWholeNamesBesideItsFigures)
{
    NarrowWindow w;
    ASSERT_TRUE(w.view);
    RosterPage* page = w.view->rosterPage();
    int rows = 0;
    for (const std::string& id : page->shownWorkers()) {
        const RosterPage::RowWidgets* row = page->rowOf(id);
        ASSERT_NE(row, nullptr);
        // The size hint is the width the label asks for to show its text, so anything narrower
        // would cut the name.
        EXPECT_GE(row->name->width(), row->name->sizeHint().width()) << row->name->text().toStdString();
        for (QWidget* figure : std::initializer_list<QWidget*>{row->hours, row->days, row->last, row->toggle})
            EXPECT_GE(figure->width(), figure->sizeHint().width()) << row->name->text().toStdString();
        ++rows;
    }
    // Without this count the test would also pass on an empty roster, where the loop checks
    // nothing.
    EXPECT_EQ(rows, 12);
}

TEST(NarrowWindow, TheNormalDaysFieldsKeepTheCardsPaddingAndItsThirdsShowWhole)
{
    NarrowWindow w;
    ASSERT_TRUE(w.view);
    w.view->select(WorkersSelection::settings());
    QApplication::processEvents();
    SettingsPane* pane = w.view->settingsPane();
    ASSERT_TRUE(pane->cardsSideBySide());

    for (const NormalDayField& field : normalDayFields) {
        QLineEdit* input = pane->timeField(field.name);
        ASSERT_NE(input, nullptr);
        // The name is converted with its explicit length, so it need not end in a null character.
        const QString name = QString::fromUtf8(field.name.data(), qsizetype(field.name.size()));
        expectUncut(input, name);
        // The card is expected exactly two parents above the field; another layout level between
        // them makes the cast fail here.
        auto* card = qobject_cast<Card*>(input->parentWidget()->parentWidget());
        ASSERT_NE(card, nullptr) << name.toStdString();
        // The field's position is mapped into the card's coordinates, then held against the card's
        // rectangle less 18 px at the left and right and 16 px at the top and bottom.
        const QRect inCard(input->mapTo(card, QPoint(0, 0)), input->size());
        EXPECT_TRUE(card->rect().adjusted(18, 16, -18, -16).contains(inCard)) << name.toStdString();
    }

    ThirdsPreviewWidget* preview = pane->preview();
    expectUncut(preview, QStringLiteral("thirds"));
    const std::array<QRectF, 3> boxes = preview->boxRects();
    const std::array<QStringList, 3> lines = preview->boxLines();
    const style::TextStyle lineText{10, 400, style::Face::Mono};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // A box may break its text over several lines. Joined again with the separator they must
        // equal the unbroken line, so wrapping loses no part of it.
        EXPECT_EQ(lines[i].join(QStringLiteral(" \u00b7 ")),
                  QString::fromStdString(preview->boxes()[i].line));
        for (const QString& line : lines[i])
            EXPECT_LE(style::textWidth(line, lineText), boxes[i].width() - 18) << line.toStdString();
        // Every line has room in the box's height.
        EXPECT_LE(8 + style::lineHeight({11.5, 600}) +
                      qreal(lines[i].size()) * (style::lineHeight(lineText) + 2),
                  boxes[i].height());
    }
}

} // namespace
} // namespace ht
