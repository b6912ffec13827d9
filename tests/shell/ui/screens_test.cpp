// Renders the window's sections to PNG files for looking at them; runs only
// when HT_SCREENS_DIR names the folder to write to (scripts/screens).

#include "areas/ui/area_tree_browser.h"
#include "areas/ui/worker_avatar.h"
#include "kit/components.h"
#include "kit/icons.h"
#include "kit/section_frame.h"
#include "planning/ui/planning_view.h"
#include "shell/ui/app_root.h"
#include "shell/ui/main_window.h"
#include "shell/ui/startup.h"
#include "support/demo_farm_fixture.h"
#include "support/demo_window_fixture.h"
#include "support/screens.h"
#include "workers/roster.h"
#include "workers/ui/data_transfer.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace ht {
namespace {

// Puts the window and its dialogs into chosen states and saves a picture of each. Four of the
// tests build a DemoWindow and use its farm, window and root: events emitted on the farm's store
// change what is shown, navigate() changes the section, and saveScreen writes the window as it
// then stands. State carries over from picture to picture within a test, so the order of the steps
// decides what each one shows. typeFilter works on the filter box of the section open at the time,
// so navigate() has to come before it.
void typeFilter(AppRoot* root, const QString& text)
{
    auto* filter = root->section()->findChild<FilterBox*>();
    ASSERT_NE(filter, nullptr);
    filter->edit()->setFocus();
    // The box may still hold an earlier text: the areas pictures type "irrigation" and then "xyz".
    // Escape goes first so that the new text is not added to the old, and the focus is asked for
    // again in case handling the key gave it away.
    QTest::keyClick(filter->edit(), Qt::Key_Escape);
    filter->edit()->setFocus();
    QTest::keyClicks(filter->edit(), text);
}

// One window goes through all the steps, from plain sections to ones changed by the test. The
// sheet of controls comes last because it is built inside the live workers section, whose own
// picture has to be taken before that.
TEST(Screens, RenderEverySection)
{
    const QString dir = testing::screensDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "HT_SCREENS_DIR is not set";
    testing::DemoWindow demo;
    // The three names refer to the members of demo and are not copies, so they are good only as
    // long as demo is.
    auto& [farm, window, root] = demo;
    ASSERT_EQ(window.size(), QSize(1440, 900));

    testing::saveScreen(window, dir, QStringLiteral("planning"));
    // The keyboard focus ring on the week's first button, then on the filter field.
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
    // Both Tabs are pressed before this one picture, so it shows the focus where the second left
    // it.
    testing::saveScreen(window, dir, QStringLiteral("planning-focus"));
    for (const char* section : {"areas", "report", "workers"}) {
        root->navigate(QString::fromLatin1(section));
        testing::saveScreen(window, dir, QString::fromLatin1(section));
    }

    // The loop above ended on "workers". The tree is looked up in the current section, so the
    // areas have to be opened again first.
    root->navigate(QStringLiteral("areas"));
    auto* tree = root->section()->findChild<AreaTreeBrowser*>();
    ASSERT_NE(tree, nullptr);
    tree->setOnAddTask([](const std::string&) {});
    // The function keeps a reference to farm and may be called only while demo lives. Two ids get
    // a text; the others get nullopt, which is no badge at all and not an empty one.
    tree->setBadge([&farm](const std::string& id) -> std::optional<QString> {
        if (id == farm.idOf("Greenhouse 1") || id == farm.idOf("Pruning"))
            return QStringLiteral("12.5h");
        return std::nullopt;
    });
    // Emitted before the picture, so that "tree-selected" has a finished task, the badges and a
    // selected row in one image.
    farm.store.emit({{"task.state", farm.idOf("Prune tomatoes"), Json{{"state", "done"}}}});
    tree->setSelectedId(farm.idOf("Irrigation check"));
    testing::saveScreen(window, dir, QStringLiteral("tree-selected"));
    typeFilter(root, QStringLiteral("irrigation"));
    testing::saveScreen(window, dir, QStringLiteral("tree-filter-irrigation"));
    typeFilter(root, QStringLiteral("xyz"));
    testing::saveScreen(window, dir, QStringLiteral("tree-filter-nothing"));

    root->navigate(QStringLiteral("planning"));
    typeFilter(root, QStringLiteral("pr"));
    testing::saveScreen(window, dir, QStringLiteral("planning-filter"));

    // The shared controls side by side, for comparing with their styles.
    root->navigate(QStringLiteral("workers"));
    auto* frame = root->section()->findChild<SectionFrame*>();
    ASSERT_NE(frame, nullptr);
    frame->setSubtitle(QStringLiteral("Shared controls"));
    frame->addControl(new Button(QStringLiteral("+ Area")));
    frame->addControl(new Button(QStringLiteral("Add task"), QStringLiteral("primary")));
    QVBoxLayout* column = frame->addScroll();
    // Made without a parent, like the other widgets of this sheet. Adding it to a layout hands it
    // to the widget being laid out, which then deletes it.
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(8);
    // The variant is both the style and the caption. The empty one gives "Button " and is trimmed
    // to "Button"; "primary sm" holds two words and gives "Button primary sm".
    for (const char* variant : {"", "primary", "warn", "ghost", "danger", "sm", "primary sm"})
        rowLayout->addWidget(
            new Button(QStringLiteral("Button %1").arg(QString::fromLatin1(variant)).trimmed(),
                       QString::fromLatin1(variant)));
    auto* disabled = new Button(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    rowLayout->addWidget(disabled);
    // The stretch takes the width left over, so the buttons are not pulled apart to fill the row.
    rowLayout->addStretch(1);
    column->addWidget(row);
    auto* chips = new QWidget;
    auto* chipLayout = new QHBoxLayout(chips);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    chipLayout->setSpacing(8);
    for (const char* status : {"ahead", "today", "awaiting", "closed"})
        chipLayout->addWidget(new Label(QString::fromLatin1(status), "chip", QString::fromLatin1(status)));
    chipLayout->addWidget(new Label(QStringLiteral("default"), "tag"));
    chipLayout->addWidget(
        new Avatar(workerAvatar(QStringLiteral("wrk-1"), QStringLiteral("Gerrit van Rooyen"))));
    chipLayout->addWidget(
        new Avatar(workerAvatar(QStringLiteral("wrk-2"), QStringLiteral("Martha Jacobs")), 20));
    chipLayout->addWidget(new FolderIcon);
    chipLayout->addWidget(new TaskIcon);
    // The nullptr is there only to reach the fourth argument, "disp".
    chipLayout->addWidget(new Button(QStringLiteral("Open"), QStringLiteral("carry"), nullptr, "disp"));
    chipLayout->addWidget(new Button(QStringLiteral("Done"), QStringLiteral("complete"), nullptr, "disp"));
    chipLayout->addWidget(new Button(QStringLiteral("Complete"), {}, nullptr, "disp"));
    chipLayout->addWidget(makeHoursInput());
    chipLayout->addStretch(1);
    column->addWidget(chips);
    auto* stats = new QWidget;
    auto* statLayout = new QHBoxLayout(stats);
    statLayout->setContentsMargins(0, 0, 0, 0);
    statLayout->setSpacing(10);
    statLayout->addWidget(new StatCard(QStringLiteral("Hours (everywhere)"), QStringLiteral("1 204.5")));
    statLayout->addWidget(new StatCard(QStringLiteral("Open tasks"), QStringLiteral("19")));
    auto* card =
        new Card(QStringLiteral("Normal day"), QStringLiteral("The farm's working day and its breaks."));
    card->body()->addWidget(new Field(QStringLiteral("Start")));
    statLayout->addWidget(card);
    statLayout->addStretch(1);
    column->addWidget(stats);
    for (const char* tone : {"", "amber", "green", "red"})
        column->addWidget(new Label(QStringLiteral("A note %1: changes are kept while the program runs.")
                                        .arg(QString::fromLatin1(tone)),
                                    "note", QString::fromLatin1(tone)));
    auto* bar = new Bar;
    bar->setFill(0.62, style::colour("green"));
    column->addWidget(bar);
    auto* table = new Table({{QStringLiteral("Area")},
                             {QStringLiteral("Hours"), 100, true},
                             {QStringLiteral("Open tasks"), 100, true},
                             {QStringLiteral("Last worked"), 130, true}});
    // The number given to textCell is the cell's column in the list above, 0 to 3, and matches its
    // place in the row. A new column needs a cell in both rows.
    table->addRow({table->textCell(QStringLiteral("Greenhouses"), 0),
                   table->textCell(QStringLiteral("312.5"), 1), table->textCell(QStringLiteral("6"), 2),
                   table->textCell(QStringLiteral("Mon 27 Jul"), 3)});
    table->addRow({table->textCell(QStringLiteral("Orchard"), 0), table->textCell(QStringLiteral("—"), 1),
                   table->textCell(QStringLiteral("—"), 2), table->textCell(QStringLiteral("—"), 3)});
    column->addWidget(table);
    column->addStretch(1);
    testing::saveScreen(window, dir, QStringLiteral("controls"));

    // Comes last, while the farm that the badge function refers to still exists.
    window.clearContent();
}

// The demo banner around the first change: in place after it (the board
// does not move under the pointer), gone at the next section.
TEST(Screens, RenderTheDemoBannerGoing)
{
    const QString dir = testing::screensDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "HT_SCREENS_DIR is not set";
    testing::DemoWindow demo;
    auto& [farm, window, root] = demo;
    testing::saveScreen(window, dir, QStringLiteral("demo-banner"));
    farm.store.emit({{"task.state", farm.idOf("Pruning"), Json{{"state", "done"}}}});
    testing::saveScreen(window, dir, QStringLiteral("demo-banner-first-change"));
    // Leaving and coming back ends on the same section as the two pictures before, so the three
    // can be compared directly.
    root->navigate(QStringLiteral("areas"));
    root->navigate(QStringLiteral("planning"));
    testing::saveScreen(window, dir, QStringLiteral("demo-banner-gone"));
    window.clearContent();
}

// A farm of one's own as it starts: every section before anything is added.
TEST(Screens, RenderAnEmptyFarm)
{
    const QString dir = testing::screensDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "HT_SCREENS_DIR is not set";
    testing::DemoWindow demo;
    auto& [farm, window, root] = demo;
    // The window is already up on the demo farm; its store is emptied underneath it, and the same
    // window is used for the pictures that follow.
    startEmptyFarm(farm.store);
    testing::saveScreen(window, dir, QStringLiteral("empty-planning"));
    for (const char* section : {"workers", "areas", "report"}) {
        root->navigate(QString::fromLatin1(section));
        testing::saveScreen(window, dir, QStringLiteral("empty-") + QString::fromLatin1(section));
    }
    // Workers but no areas yet: the board's rows, the first step above them.
    farm.store.emit({*addWorkerDraft("Martha Jacobs", farm.clock)});
    // The loop ended on "report", so the board has to be opened again to show the worker just
    // added.
    root->navigate(QStringLiteral("planning"));
    testing::saveScreen(window, dir, QStringLiteral("empty-planning-no-areas"));
    window.clearContent();
}

// A 1100 × 640 screen: the window fitted to it under a 30 px title bar,
// smaller than the designed minimum, as a first start opens it there.
TEST(Screens, RenderASmallScreen)
{
    const QString dir = testing::screensDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "HT_SCREENS_DIR is not set";
    testing::DemoWindow demo;
    auto& [farm, window, root] = demo;
    // The title bar leaves 640 − 30 = 610 px of height and the full 1100 px of width for the
    // window's content.
    const WindowFit fit =
        fitWindow(designedWindowSize, designedMinimumSize, QRect(0, 0, 1100, 640), QMargins(0, 30, 0, 0));
    // The minimum has to go down first: resize() does not go below the minimum size in force, and
    // the designed one is taller than the 610 px there are.
    window.setMinimumSize(fit.minimum);
    window.resize(fit.size);
    testing::saveScreen(window, dir, QStringLiteral("small-screen-planning"));
    // Nothing has been navigated yet, so this is the section the window started with; the cast
    // gives null if that is not the planning view.
    auto* view = qobject_cast<PlanningView*>(root->section());
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view->rowWidget(1)->button(), Qt::LeftButton);
    // Lets events still queued after the click be handled, so the picture has their effect.
    QApplication::processEvents();
    testing::saveScreen(window, dir, QStringLiteral("small-screen-close-out"));
    for (const char* section : {"areas", "report", "workers"}) {
        root->navigate(QString::fromLatin1(section));
        testing::saveScreen(window, dir, QStringLiteral("small-screen-") + QString::fromLatin1(section));
    }
    window.clearContent();
}

// Shows the dialogs on their own, with no farm or main window behind them.
TEST(Screens, RenderQuestions)
{
    const QString dir = testing::screensDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "HT_SCREENS_DIR is not set";
    // No DemoWindow is built here, so the test installs the style itself, before the first dialog
    // is made.
    testing::installStyle();
    Question reset{
        QStringLiteral("Wipe this device and start an empty farm? Every worker, area, task, plan and "
                       "booked hour on it goes; export the log first to keep them."),
        QStringLiteral("Start empty farm")};
    reset.destructive = true;
    Question rename{QStringLiteral("Rename area"), QStringLiteral("Rename")};
    rename.text = QStringLiteral("Orchard");
    const Question offer = damagedStoreQuestion(
        "cannot open store at /home/ann/.local/share/harrowtally/harrowtally.sqlite3: file is not a database",
        QStringLiteral("/home/ann/.local/share/harrowtally/harrowtally.sqlite3"));
    // The array holds copies, so destructive and text have to be set above; a later change to
    // reset or rename would not reach the pictures.
    const std::pair<const char*, Question> questions[] = {
        {"question-empty-farm", reset}, {"question-rename", rename}, {"question-damaged-store", offer}};
    for (const auto& [name, question] : questions) {
        QuestionDialog dialog(question);
        // show() returns at once, where exec() would wait for an answer nobody gives. The dialog
        // is local to the loop, so each is gone before the next one opens.
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        testing::saveScreen(dialog, dir, QString::fromLatin1(name));
    }
}

} // namespace
} // namespace ht
