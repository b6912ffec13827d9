#include "areas/ui/area_tree_browser.h"
#include "areas/ui/node_picker.h"
#include "calendar/ui/go_to_date.h"
#include "kit/components.h"
#include "kit/focus_ring.h"
#include "kit/section_frame.h"
#include "planning/ui/board_view_fixture.h"
#include "planning/ui/close_out_editor.h"
#include "planning/ui/planning_view.h"
#include "planning/ui/side_panel.h"
#include "planning/ui/week_strip.h"
#include "support/demo_farm_fixture.h"
#include "support/screens.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ht {
namespace {

using test::Board;

// Counts every pointer event the application sees while it lives.
class PointerWatch final : public QObject
{
public:
    PointerWatch() { qApp->installEventFilter(this); }
    ~PointerWatch() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::DragEnter:
        case QEvent::Drop:
            ++count;
            break;
        default:
            break;
        }
        return false;
    }
};

// The board of the small farm, driven by keys sent where the focus is, as
// a keyboard does. Rows: 0 Ann (Pruning 0–1), 1 Ben (Weeding 0), 2 Cy
// (closed out), 3 Di (nothing). Today is Wed 6 Aug 2025.
class KeyboardBoard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QTest::qWaitForWindowActive(b.provider.get()));
        QApplication::processEvents();
    }

    static QWidget* focus() { return QApplication::focusWidget(); }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* at = focus();
        QTest::keyClick(at ? at : b.view, Qt::Key(key), mods);
        QApplication::processEvents();
    }
    void type(const char* text)
    {
        QTest::keyClicks(focus(), QString::fromUtf8(text));
        QApplication::processEvents();
    }
    // Tab (or Backtab) until the focus is on the target; false when it never gets there.
    bool tabTo(const QWidget* target, bool back = false)
    {
        for (int i = 0; i < 80 && focus() != target; ++i)
            press(back ? Qt::Key_Backtab : Qt::Key_Tab);
        return focus() == target;
    }
    // The picker opened by a key, with its field focused: types and picks the first match.
    void pick(const char* text)
    {
        QApplication::processEvents();
        ASSERT_NE(b.view->picker(), nullptr);
        ASSERT_EQ(focus(), b.view->picker()->textField());
        type(text);
        press(Qt::Key_Return);
        EXPECT_EQ(b.view->picker(), nullptr);
    }

    // The application's ring follows the focus before the board is built, as
    // in the program, and starts afresh: the keyboard not used yet.
    struct RingFirst
    {
        RingFirst()
        {
            delete FocusRing::instance();
            FocusRing::install();
        }
    } ring;
    Board b;
};

TEST_F(KeyboardBoard, PlanAndCloseOutADayWithoutThePointer)
{
    PointerWatch pointer;
    // The section opens with the keyboard on the first row's first third,
    // drawn from the first key on.
    ASSERT_EQ(focus(), b.view->boardFocus());
    EXPECT_EQ(b.view->cursor(), (BoardCell{0, 0}));
    EXPECT_FALSE(b.view->showsCursor());
    EXPECT_FALSE(b.row(0)->decor().cursorThird.has_value());

    // 1. The picker on Di's first third.
    press(Qt::Key_Down);
    EXPECT_TRUE(b.view->showsCursor());
    EXPECT_EQ(b.row(1)->decor().cursorThird, 0);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(b.view->cursor(), (BoardCell{3, 0}));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(b.view->boardFocus())
                    ->text(QAccessible::Description)
                    .contains(QStringLiteral("Di Zulu, Start → tea")));
    press(Qt::Key_Return);
    pick("Weeding");
    EXPECT_EQ(b.fresh(), (std::vector<std::string>{"new1 planned w4 t2 [0]"}));
    EXPECT_EQ(focus(), b.view->boardFocus()) << "the pick gives the keyboard back to the board";

    // 2. The tree's Enter on Pruning plans it on the cursor's cell, Di's second third.
    press(Qt::Key_Right);
    ASSERT_TRUE(tabTo(b.view->tree(), true));
    press(Qt::Key_Down); // Orchard → Pruning
    press(Qt::Key_Return);
    EXPECT_EQ(b.fresh(), (std::vector<std::string>{"new1 planned w4 t1 [1]"}));

    // 3. Back on the board: the picker on Ben's second third.
    ASSERT_TRUE(tabTo(b.view->boardFocus()));
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(b.view->cursor(), (BoardCell{1, 1}));
    press(Qt::Key_Space);
    pick("Pruning");
    EXPECT_EQ(b.fresh(), (std::vector<std::string>{"new1 planned w2 t1 [1]"}));

    // 4. Tomorrow and back.
    press(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(b.view->shownDate(), "2025-08-07");
    press(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(b.view->shownDate(), "2025-08-06");

    // 5. Di's close-out: a partial day of 5 hours with a note.
    ASSERT_TRUE(tabTo(b.row(3)->button()));
    press(Qt::Key_Space);
    CloseOutEditor* editor = b.view->closeOutEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->workerId(), "w4");
    press(Qt::Key_Tab);
    EXPECT_EQ(focus(), editor->closeButton()) << "Tab goes from the row's button into its editor";
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(focus(), editor->kindButton(1));
    press(Qt::Key_Space);
    ASSERT_TRUE(tabTo(editor->partialHours()));
    press(Qt::Key_A, Qt::ControlModifier);
    type("5");
    press(Qt::Key_Tab);
    ASSERT_EQ(focus(), editor->noteField());
    type("Dentist at noon");
    ASSERT_TRUE(tabTo(editor->closeOutButton()));
    press(Qt::Key_Space);

    const std::vector<std::string> raw = b.freshRaw();
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(
        raw.front(),
        "2025-08-06/w4 attendance.marked {\"kind\":\"partial\",\"hours\":5,\"note\":\"Dentist at noon\"}");
    std::vector<std::string> kinds;
    for (const std::string& line : raw)
        kinds.push_back(
            line.substr(line.find(' ') + 1, line.find(' ', line.find(' ') + 1) - line.find(' ') - 1));
    EXPECT_EQ(kinds, (std::vector<std::string>{"attendance.marked", "alloc.actual", "alloc.disposition",
                                               "alloc.actual", "alloc.disposition", "day.row_closed"}));
    EXPECT_EQ(b.view->closeOutEditor(), nullptr);
    EXPECT_EQ(focus(), b.row(3)->button()) << "the focus returns to the row's button";
    EXPECT_EQ(pointer.count, 0);
}

TEST_F(KeyboardBoard, ShiftArrowsGrowTheSelectionFromTheCursor)
{
    press(Qt::Key_Down); // Ben, third 0
    press(Qt::Key_Right, Qt::ShiftModifier);
    press(Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_TRUE(b.view->selectionRect().has_value());
    EXPECT_EQ(*b.view->selectionRect(), (SelectionRect{1, 2, 0, 1}));
    EXPECT_EQ(b.view->cursor(), (BoardCell{2, 1}));
    // Delete clears the rectangle: Ben's Weeding goes.
    press(Qt::Key_Delete);
    EXPECT_EQ(b.fresh(), (std::vector<std::string>{"x2 removed"}));
    // Home and End stay in the row.
    press(Qt::Key_End);
    EXPECT_EQ(b.view->cursor(), (BoardCell{2, 2}));
    press(Qt::Key_Home);
    EXPECT_EQ(b.view->cursor(), (BoardCell{2, 0}));
}

TEST_F(KeyboardBoard, EnterSelectsABlockAndF2ReplansItInOneStep)
{
    press(Qt::Key_Return); // Ann's Pruning on 0–1
    EXPECT_EQ(b.view->selection().selectedBlock, std::optional<std::string>("x1"));
    EXPECT_EQ(b.view->picker(), nullptr);
    press(Qt::Key_F2);
    pick("Weeding");
    EXPECT_EQ(b.fresh(), (std::vector<std::string>{"new1 planned w1 t2 [0,1]", "x1 removed"}));
    press(Qt::Key_Z, Qt::ControlModifier);
    const Allocation* back = b.store.state().allocations.find("x1");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->nodeId, "t1");
    EXPECT_EQ(back->thirds, (std::vector<int>{0, 1}));
}

TEST_F(KeyboardBoard, TabRunsThroughTheOpenEditorBeforeTheNextRow)
{
    ASSERT_TRUE(tabTo(b.row(0)->button()));
    press(Qt::Key_Space);
    CloseOutEditor* editor = b.view->closeOutEditor();
    ASSERT_NE(editor, nullptr);
    std::vector<QWidget*> visited;
    for (int i = 0; i < 40 && focus() != b.row(1)->button(); ++i) {
        press(Qt::Key_Tab);
        visited.push_back(focus());
    }
    ASSERT_EQ(focus(), b.row(1)->button());
    ASSERT_FALSE(visited.empty());
    visited.pop_back();
    // Every control of the editor that shows, in layout order, and nothing else.
    std::vector<QWidget*> expected;
    for (QWidget* w : editor->focusChain())
        if (w->isVisible())
            expected.push_back(w);
    EXPECT_EQ(visited, expected);
    EXPECT_NE(std::find(visited.begin(), visited.end(), editor->ledgerRow(0)->dispositionButton()),
              visited.end());
    EXPECT_NE(std::find(visited.begin(), visited.end(), editor->addButton()), visited.end());
}

struct EscapeCase
{
    const char* name;
    bool inNote; // the focus in the note field, else on a kind button
};

class EditorEscape : public KeyboardBoard, public ::testing::WithParamInterface<EscapeCase>
{
};

TEST_P(EditorEscape, CancelsAndGivesTheFocusBackToCloseOut)
{
    ASSERT_TRUE(tabTo(b.row(0)->button()));
    press(Qt::Key_Space);
    CloseOutEditor* editor = b.view->closeOutEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(tabTo(editor->kindButton(3))); // Sick
    press(Qt::Key_Space);
    if (GetParam().inNote) {
        ASSERT_TRUE(tabTo(editor->noteField()));
        type("Flu");
    }
    press(Qt::Key_Escape);
    EXPECT_EQ(b.view->closeOutEditor(), nullptr);
    EXPECT_TRUE(b.fresh().empty());
    EXPECT_EQ(focus(), b.row(0)->button());
    EXPECT_EQ(FocusRing::instance()->target(), b.row(0)->button()) << "still the keyboard's focus";
}

INSTANTIATE_TEST_SUITE_P(Board, EditorEscape,
                         ::testing::Values(EscapeCase{"FromAButton", false}, EscapeCase{"FromTheNote", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardBoard, GoToDateReachesTwoYearsBackInAFewKeys)
{
    press(Qt::Key_G, Qt::ControlModifier);
    GoToDateDialog* dialog = b.view->goToDateDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    ASSERT_EQ(focus(), dialog->dateField());
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(b.view->shownDate(), "2023-08-06");
    EXPECT_EQ(b.view->goToDateDialog(), nullptr);

    // Escape leaves the day alone; a click on the heading opens the dialog too.
    QTest::mouseClick(b.view->frame()->titleLabel(), Qt::LeftButton);
    ASSERT_NE(b.view->goToDateDialog(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.view->goToDateDialog()));
    press(Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(b.view->goToDateDialog(), nullptr);
    EXPECT_EQ(b.view->shownDate(), "2023-08-06");
}

struct TypedDateCase
{
    const char* name;
    const char* keys;    // typed over the field as it opens, "|" for a press of Down
    const char* shown;   // the day shown after Enter
    const char* message; // how what the dialog says instead of going starts; empty when it goes
};

class GoToTypedDate : public KeyboardBoard, public ::testing::WithParamInterface<TypedDateCase>
{
};

TEST_P(GoToTypedDate, EnterGoesToTheDateAsTypedOrSaysWhyNot)
{
    const TypedDateCase& c = GetParam();
    press(Qt::Key_G, Qt::ControlModifier);
    GoToDateDialog* dialog = b.view->goToDateDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    for (const QString& piece : QString::fromUtf8(c.keys).split(QLatin1Char('|'))) {
        if (piece.isEmpty())
            press(Qt::Key_Down);
        else
            type(piece.toUtf8().constData());
    }
    press(Qt::Key_Return);
    EXPECT_EQ(b.view->shownDate(), c.shown);
    if (std::string(c.message).empty()) {
        EXPECT_EQ(b.view->goToDateDialog(), nullptr);
        return;
    }
    // The dialog stays with the text as typed and says why under the field,
    // also to a screen reader on the field.
    ASSERT_EQ(b.view->goToDateDialog(), dialog);
    EXPECT_EQ(focus(), dialog->dateField());
    EXPECT_TRUE(dialog->message()->isVisible());
    EXPECT_TRUE(dialog->message()->text().startsWith(QString::fromUtf8(c.message)))
        << dialog->message()->text().toStdString();
    EXPECT_EQ(dialog->dateField()->accessibleDescription(), dialog->message()->text());
    EXPECT_GT(dialog->message()->y(), dialog->dateField()->y());

    // Corrected, it goes, and the message is gone as soon as the text changes.
    press(Qt::Key_A, Qt::ControlModifier);
    type("2021-02-28");
    EXPECT_FALSE(dialog->message()->isVisible());
    EXPECT_TRUE(dialog->dateField()->accessibleDescription().isEmpty());
    press(Qt::Key_Return);
    EXPECT_EQ(b.view->shownDate(), "2021-02-28");
    EXPECT_EQ(b.view->goToDateDialog(), nullptr);
}

// Today, and the day shown, is Wed 6 Aug 2025.
INSTANTIATE_TEST_SUITE_P(
    Board, GoToTypedDate,
    ::testing::Values(
        TypedDateCase{"AFullDateKeepsItsYear", "2020-06-01", "2020-06-01", ""},
        TypedDateCase{"OneDigitMonthAndDay", "2020-6-1", "2020-06-01", ""},
        TypedDateCase{"MonthAndDayStayInTheShownYear", "06-01", "2025-06-01", ""},
        TypedDateCase{"AYearTypedOverTheSteppedOne", "|2019", "2019-08-06", ""},
        TypedDateCase{"ADayThatDoesNotExist", "2021-02-29", "2025-08-06", "February 2021 has only 28 days."},
        TypedDateCase{"DayFirst", "01-06-2020", "2025-08-06", "Type the year with all four digits"},
        TypedDateCase{"Garbage", "next tuesday", "2025-08-06",
                      "\u201Cnext tuesday\u201D is not a date. Type the year, month and day, as in "
                      "2025-08-06, or the month and day, as in 08-06."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardBoard, TabReachesTheWeekWhoseArrowsAndEnterShowADay)
{
    WeekStrip* week = b.view->weekStrip();
    ASSERT_TRUE(tabTo(week, true));
    // The keyboard starts on the shown day, Wed 6 Aug, and stays in the week.
    EXPECT_EQ(week->cursor(), 2);
    EXPECT_TRUE(FocusRing::showsKeyboardFocus(week));
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    EXPECT_EQ(week->accessibleDescription(), QStringLiteral("Fri 8"));
    EXPECT_EQ(b.view->shownDate(), "2025-08-06"); // moving the cursor shows nothing yet
    press(Qt::Key_Return);
    EXPECT_EQ(b.view->shownDate(), "2025-08-08");
    EXPECT_EQ(week->cursor(), 4);
    press(Qt::Key_Home);
    press(Qt::Key_Left); // Monday is the first cell
    press(Qt::Key_Space);
    EXPECT_EQ(b.view->shownDate(), "2025-08-04");
    EXPECT_EQ(focus(), week);
}

TEST_F(KeyboardBoard, EnterOnACarriedEntryPlansItOntoTheCursor)
{
    // Ben's Pruning of Tuesday, carried forward into this Wednesday.
    b.log.append({{"alloc.planned", "c1",
                   Json{{"date", "2025-08-05"}, {"workerId", "w2"}, {"nodeId", "t1"}, {"thirds", {0}}}},
                  {"alloc.disposition", "c1", Json{{"disposition", "carry"}}}});
    b.fresh();
    CarriedForwardList* list = b.view->carriedList();
    ASSERT_TRUE(list->isVisible());
    ASSERT_TRUE(tabTo(b.view->boardFocus()));
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Down); // Di's first third
    press(Qt::Key_Right);
    ASSERT_TRUE(tabTo(list, true));
    EXPECT_TRUE(list->accessibleDescription().startsWith(QStringLiteral("Pruning")));
    press(Qt::Key_Return);
    EXPECT_EQ(b.fresh(), (std::vector<std::string>{"new1 planned w4 t1 [1]"}));
}

// Rows that go while the board has the keyboard (a worker deactivated, the
// farm emptied, here and from another device alike) leave the keyboard on
// the board, its cursor on a row that is there.
TEST_F(KeyboardBoard, RowsThatGoLeaveTheKeyboardOnTheBoard)
{
    ASSERT_TRUE(tabTo(b.view->boardFocus()));
    press(Qt::Key_End);
    for (const char* worker : {"w4", "w1"}) {
        SCOPED_TRACE(worker);
        EXPECT_NO_THROW(b.store.emit({{"worker.archived", worker, Json{{"archived", true}}}}));
        EXPECT_EQ(focus(), b.view->boardFocus());
        EXPECT_LT(b.view->cursor().row, b.view->rowCount());
    }
    EXPECT_NO_THROW(b.store.emit({{"worker.archived", "w2", Json{{"archived", true}}},
                                  {"worker.archived", "w3", Json{{"archived", true}}}}));
    EXPECT_EQ(b.view->rowCount(), 0);
    press(Qt::Key_Down); // nothing to move over, and nothing breaks
}

TEST_F(KeyboardBoard, AClickHidesTheCursorAndAKeyBringsItBack)
{
    press(Qt::Key_Right);
    ASSERT_TRUE(b.view->showsCursor());
    QTest::mouseClick(b.row(1), Qt::LeftButton, Qt::NoModifier, b.cell(1, 2));
    QApplication::processEvents();
    EXPECT_EQ(focus(), b.view->boardFocus());
    EXPECT_EQ(b.view->cursor(), (BoardCell{1, 2})) << "the cursor follows the press";
    EXPECT_FALSE(b.view->showsCursor());
    EXPECT_FALSE(b.row(1)->decor().cursorThird.has_value());
    press(Qt::Key_Left);
    EXPECT_TRUE(b.view->showsCursor());
    EXPECT_EQ(b.row(1)->decor().cursorThird, 1);
}

// The board's cursor, an editor reached by Tab and "Go to date", rendered for
// looking at them; runs only when HT_SCREENS_DIR names the folder to write to.
class ScreensKeyboard : public KeyboardBoard
{
};

TEST_F(ScreensKeyboard, CursorEditorAndGoToDate)
{
    const QString dir = testing::screensDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "HT_SCREENS_DIR is not set";
    testing::installStyle();
    const auto save = [&dir](QWidget* widget, const char* name) {
        testing::saveScreen(*widget, dir, QString::fromLatin1(name));
    };
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    save(b.provider.get(), "keys-cursor");
    ASSERT_TRUE(tabTo(b.row(0)->button()));
    press(Qt::Key_Space);
    ASSERT_TRUE(tabTo(b.view->closeOutEditor()->kindButton(1)));
    save(b.provider.get(), "keys-editor");
    press(Qt::Key_Escape);
    press(Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.view->goToDateDialog()));
    save(b.view->goToDateDialog(), "keys-go-to-date");
    type("2021-02-29");
    press(Qt::Key_Return);
    save(b.view->goToDateDialog(), "keys-go-to-date-message");
    press(Qt::Key_Escape);
}

} // namespace
} // namespace ht
