/*
 * Drives the close-out of a worker's row through real clicks, typing and drags, and compares both
 * what the editor shows and what reaches the event log. Most tests build a Rig over a small seeded
 * farm, open the editor with openFor(), act on it, let pending events run with settle(), and then
 * read appended() for the events recorded since the last look. Work in the editor changes a draft
 * alone, so the log has to stay empty until the close-out button is pressed. The editor may be
 * destroyed whenever the board closes or moves it, so the tests fetch it again through the view
 * after such steps.
 */
#include "areas/ui/node_picker.h"
#include "calendar/calendar.h"
#include "demo/demo_seed.h"
#include "kit/components.h"
#include "log/event_log.h"
#include "log/memory_store.h"
#include "planning/board_fixture.h"
#include "planning/ui/board_footer.h"
#include "planning/ui/board_view_fixture.h"
#include "planning/ui/close_out_editor.h"
#include "planning/ui/day_timeline.h"
#include "planning/ui/planning_view.h"
#include "planning/ui/selection_bar.h"
#include "shell/ui/app_root.h"
#include "shell/ui/main_window.h"
#include "state/store.h"
#include "state/ui/store_provider.h"
#include "support/demo_farm_fixture.h"
#include "support/demo_window_fixture.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

namespace ht {
namespace {

// This has to be the date of Board's fixed clock, 6 August 2025. The tests press row buttons
// without navigating first, so allocations on another date would be missing from the rows they
// open.
constexpr const char* today = "2025-08-06";

// Ann (w1) has Pruning on thirds 0–1 and Weeding on third 2; Ben (w2) has
// nothing planned. Yard is the default area when asked for.
std::vector<EventDraft> farmEvents(bool defaultArea)
{
    // Yard is the parent of both tasks, which is why a ledger line's path reads "Yard – Pruning".
    // The ids given here, a1, t1, w1 and x1 among them, are the ones spelled out in the expected
    // event lines.
    std::vector<EventDraft> d;
    d.emplace_back("area.added", "a1", Json{{"name", "Yard"}});
    d.emplace_back("task.added", "t1", Json{{"name", "Pruning"}, {"parentId", "a1"}});
    d.emplace_back("task.added", "t2", Json{{"name", "Weeding"}, {"parentId", "a1"}});
    d.emplace_back("worker.added", "w1", Json{{"name", "Ann Dube"}});
    d.emplace_back("worker.added", "w2", Json{{"name", "Ben Kaya"}});
    // The normal day runs 07:00 to 16:00 with tea 09:30–09:45 and lunch 12:00–12:45. Thirds 0–1
    // reach from 07:00 to lunch, 5 h less 0.25 h of tea, so x1 is proposed at 4.75 h; third 2 is
    // 12:45–16:00, so x2 is proposed at 3.25 h. Together they fill the 8 h exactly, and Ann's
    // draft opens balanced.
    d.emplace_back("alloc.planned", "x1",
                   Json{{"date", today}, {"workerId", "w1"}, {"nodeId", "t1"}, {"thirds", {0, 1}}});
    d.emplace_back("alloc.planned", "x2",
                   Json{{"date", today}, {"workerId", "w1"}, {"nodeId", "t2"}, {"thirds", {2}}});
    // Decides where unaccounted hours go: with the setting the editor offers the remainder to Yard
    // and books it there on close-out, without it the remainder is reported as unassigned.
    if (defaultArea)
        d.emplace_back("settings.default_area", "settings", Json{{"areaId", "a1"}});
    return d;
}

// The board fixture with the close-out editor's handles, its events appended
// straight to the log so the undo history starts empty.
struct Rig : test::Board
{
    // The base constructor appends the events before it returns, so a temporary vector may be
    // passed although the seed holds it by reference. It also marks them as seen, so the first
    // appended() leaves the seeded farm out.
    explicit Rig(const std::vector<EventDraft>& events) : Board(events, {1400, 900}) {}

    // The events appended since the last call, as "type entity payload".
    std::vector<std::string> appended()
    {
        // One pass both filters and marks: insert() reports true just for keys not met before, so
        // a second call straight after returns nothing. Entity ids starting with "alc-" are
        // printed as "new", which keeps generated ids out of the expected lists. Payloads are
        // dumped unchanged.
        std::vector<std::string> lines;
        for (const Event& e : log.all())
            if (seen.insert(e.identityKey()).second)
                lines.push_back(
                    std::string(e.type()) + " " +
                    (e.entityId().rfind("alc-", 0) == 0 ? std::string("new") : std::string(e.entityId())) +
                    " " + e.payload().dump());
        return lines;
    }
    // Presses the row's own button, which toggles: on the row whose editor is open it closes it,
    // and on another row it moves the editor there. A test that wants an open editor must know
    // whether one already stands under that row.
    void openFor(int row)
    {
        QTest::mouseClick(view->rowWidget(row)->button(), Qt::LeftButton);
        settle();
    }
    // Processing events outside a running event loop leaves deferred deletions pending, so these
    // are delivered explicitly first. Without that, removed ledger lines and closed editors could
    // still be found among the children. Static, so that tests without a Rig can use it too.
    static void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    CloseOutEditor* editor() const { return view->closeOutEditor(); }
    // The editor sits in the same layout as the rows, directly below its own. With a single editor
    // open, the one for row r is therefore at r + 1: 1 for Ann, 2 for Ben.
    int editorIndex() const { return view->rowScroll()->widget()->layout()->indexOf(editor()); }
};

// The entity id of the attendance and row-closing events for Ann's day, and the key looked up in
// closedRows.
const std::string row1 = rowKey(today, "w1");

// Follows one row from proposal through edits to the recorded batch and back. The event list is
// compared whole, so its order and the absence of extra events are checked as well as the
// contents.
TEST(CloseOutEditorGui, ClosesOutARowInOneBatchAndUndoReopensIt)
{
    Rig rig(farmEvents(true));
    rig.openFor(0);
    CloseOutEditor* editor = rig.editor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(rig.editorIndex(), 1); // directly below Ann's row
    EXPECT_TRUE(editor->isVisible());
    ASSERT_EQ(editor->ledgerCount(), 2);
    EXPECT_EQ(editor->ledgerRow(0)->name(), QStringLiteral("Pruning"));
    EXPECT_EQ(editor->ledgerRow(0)->path(), QStringLiteral("Yard – Pruning"));
    EXPECT_EQ(editor->ledgerRow(0)->hoursField()->text(), QStringLiteral("4.75"));
    EXPECT_EQ(editor->progressText()->text(), QStringLiteral("8 / 8 h"));
    EXPECT_EQ(editor->noteText(), QStringLiteral("Balanced against the normal day."));
    EXPECT_EQ(editor->closeOutButton()->text(), QStringLiteral("Close out Ann"));

    // Pruning is complete and took 4 h; Weeding is removed from the draft.
    QTest::mouseClick(editor->ledgerRow(0)->dispositionButton(), Qt::LeftButton);
    EXPECT_EQ(editor->ledgerRow(0)->dispositionButton()->text(), QStringLiteral("Complete"));
    // Selecting the old text first makes the typed digit replace "4.75" instead of being added to
    // it.
    QLineEdit* hours = editor->ledgerRow(0)->hoursField();
    hours->setFocus();
    hours->selectAll();
    QTest::keyClicks(hours, QStringLiteral("4"));
    // Removing Weeding takes its 3.25 h out of the draft, leaving Pruning's typed 4 h. That is 4
    // of 8 h, and the other 4 h become the remainder offered to Yard.
    QTest::mouseClick(editor->ledgerRow(1)->removeButton(), Qt::LeftButton);
    Rig::settle();
    EXPECT_EQ(editor->ledgerCount(), 1);
    EXPECT_EQ(editor->progressText()->text(), QStringLiteral("4 / 8 h"));
    EXPECT_EQ(editor->progressText()->colour(), style::colour("amber-deep"));
    EXPECT_EQ(editor->noteText(), QStringLiteral("4 h remainder → Yard"));
    EXPECT_TRUE(rig.appended().empty()); // nothing recorded while drafting

    QTest::mouseClick(editor->closeOutButton(), Qt::LeftButton);
    Rig::settle();
    // A null kind stands for the normal day. Removing a drafted line removes its allocation x2,
    // and completing Pruning also sets its task to done. The 4 h remainder becomes a new
    // allocation on a1 with no thirds, since it was not planned at any time of the day. The row is
    // closed last, together with the normal day it was measured against.
    const std::vector<std::string> expected{
        "attendance.marked " + row1 + R"( {"kind":null})",
        "alloc.removed x2 {}",
        R"(alloc.actual x1 {"hours":4})",
        R"(alloc.disposition x1 {"disposition":"complete"})",
        R"(task.state t1 {"state":"done"})",
        R"(alloc.planned new {"date":"2025-08-06","workerId":"w1","nodeId":"a1","thirds":[]})",
        R"(alloc.actual new {"hours":4})",
        R"(alloc.disposition new {"disposition":"complete"})",
        "day.row_closed " + row1 +
            R"( {"dayHours":null,"normalDay":{"start":"07:00","teaStart":"09:30","teaEnd":"09:45","lunchStart":"12:00","lunchEnd":"12:45","end":"16:00"}})",
    };
    EXPECT_EQ(rig.appended(), expected);
    EXPECT_FALSE(rig.editor());
    EXPECT_FALSE(rig.view->closeOutWorkerId());
    EXPECT_EQ(rig.view->rowWidget(0)->button()->text(), QStringLiteral("Closed ✓"));
    // The nine events carry a single undo label, so one press has to take back all of them.
    EXPECT_EQ(rig.store.undoLabel(), "close-out");

    // One undo takes the whole day back.
    QTest::mouseClick(rig.view->undoButton(), Qt::LeftButton);
    Rig::settle();
    // Read after the undo. The reversal must reach the row, the task's state and the allocation's
    // hours and disposition alike. Two allocations means that x2 is back and the one for the
    // remainder is gone.
    const FarmState& s = rig.store.state();
    EXPECT_FALSE(s.closedRows.contains(row1));
    EXPECT_EQ(s.nodes.find("t1")->state, "open");
    EXPECT_FALSE(s.allocations.find("x1")->actual);
    EXPECT_FALSE(s.allocations.find("x1")->disposition);
    EXPECT_EQ(s.allocations.size(), 2u);
    EXPECT_EQ(rig.view->rowWidget(0)->button()->text(), QStringLiteral("Close out"));
    // The farm was seeded outside the history, so once the close-out is undone nothing is left to
    // undo.
    EXPECT_FALSE(rig.store.undoLabel());
}

// Checks the wording a person relies on: the ledger's visible heading, and a tooltip and
// accessible name on the remove buttons that tell one line's button from another's.
TEST(CloseOutEditorGui, TheHeadAndTheRemoveButtonsSayWhatTheyAre)
{
    Rig rig(farmEvents(true));
    rig.openFor(0);
    ASSERT_TRUE(rig.editor());
    const auto heads = rig.editor()->findChildren<StyledText*>();
    // The heading is searched for by its text among the editor's labels, and it must be visible,
    // since a hidden label with the right words would not help a reader.
    EXPECT_TRUE(std::any_of(heads.begin(), heads.end(), [](StyledText* t) {
        return t->text() == QStringLiteral("Where the time went") && t->isVisible();
    }));
    ASSERT_EQ(rig.editor()->ledgerCount(), 2);
    for (int i = 0; i < rig.editor()->ledgerCount(); ++i) {
        ChoiceButton* remove = rig.editor()->ledgerRow(i)->removeButton();
        EXPECT_TRUE(remove->isVisible());
        EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove this line"));
        EXPECT_EQ(remove->accessibleName(), QStringLiteral("Remove ") + rig.editor()->ledgerRow(i)->name());
    }
    QTest::mouseClick(rig.editor()->ledgerRow(0)->removeButton(), Qt::LeftButton);
    Rig::settle();
    EXPECT_EQ(rig.editor()->ledgerCount(), 1);
}

// Ben starts with an empty ledger, so any line found later must have come from the picker.
TEST(CloseOutEditorGui, AddWhereTimeWentPicksANodeIntoTheDraft)
{
    Rig rig(farmEvents(false));
    rig.openFor(1); // Ben: nothing planned
    CloseOutEditor* editor = rig.editor();
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->ledgerCount(), 0);

    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    Rig::settle();
    ASSERT_TRUE(rig.view->picker());
    // The field has to hold the focus as soon as the picker opens, so that a person can type at
    // once. "weed" matches Weeding regardless of case and neither Yard nor Pruning, which leaves
    // Return a single candidate.
    QLineEdit* field = rig.view->picker()->textField();
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("weed"));
    QTest::keyClick(field, Qt::Key_Return);
    Rig::settle();
    EXPECT_FALSE(rig.view->picker());
    // The editor pointer taken before the picker opened is still used here: picking adds a line to
    // the existing editor and does not replace it.
    ASSERT_EQ(editor->ledgerCount(), 1);
    EXPECT_EQ(editor->ledgerRow(0)->name(), QStringLiteral("Weeding"));

    // Escape closes a second picker and leaves the draft as it was.
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    Rig::settle();
    ASSERT_TRUE(rig.view->picker());
    QTest::keyClick(rig.view->picker()->textField(), Qt::Key_Escape);
    Rig::settle();
    EXPECT_FALSE(rig.view->picker());
    EXPECT_EQ(editor->ledgerCount(), 1);
    EXPECT_TRUE(rig.appended().empty()); // picking only drafts
}

// Goes through the ways an editor closes when its draft is unchanged. No default area is set, so
// Ben's empty row also shows the wording for a remainder with nowhere to go.
TEST(CloseOutEditorGui, OneEditorAtATimeClosedByADayChangeCancelAndCross)
{
    Rig rig(farmEvents(false));
    rig.openFor(0);
    ASSERT_TRUE(rig.editor());
    rig.openFor(1); // moves to Ben's row with a fresh draft
    ASSERT_TRUE(rig.editor());
    EXPECT_EQ(rig.editor()->workerId(), "w2");
    EXPECT_EQ(rig.editorIndex(), 2);
    EXPECT_TRUE(rig.editor()->emptyBox()->isVisible());
    EXPECT_EQ(rig.editor()->noteText(), QStringLiteral("8 h remainder → unassigned (no default area)"));
    rig.openFor(1); // pressed again: closed
    EXPECT_FALSE(rig.editor());

    rig.openFor(0);
    QTest::mouseClick(rig.view->nextWeekButton(), Qt::LeftButton);
    Rig::settle();
    EXPECT_FALSE(rig.editor());
    // Returning to today must not bring Ann's untouched draft back. If it did, the first
    // openFor(0) in the loop below would close the editor instead of opening it.
    QTest::mouseClick(rig.view->todayButton(), Qt::LeftButton);
    Rig::settle();

    for (const bool cross : {false, true}) {
        rig.openFor(0);
        ASSERT_TRUE(rig.editor());
        QTest::mouseClick(cross ? rig.editor()->closeButton() : rig.editor()->cancelButton(), Qt::LeftButton);
        Rig::settle();
        EXPECT_FALSE(rig.editor());
        EXPECT_FALSE(rig.view->closeOutWorkerId());
    }
    EXPECT_TRUE(rig.appended().empty());
}

// Typed work is never dropped unseen: a draft with changes that the board
// takes away (another day, another row, the row's own button) is kept for its
// row and comes back as it was left; only Cancel, ✕ and a close-out end it.
TEST(CloseOutEditorGui, ADraftWithChangesComesBackAsItWasLeft)
{
    // Changes the kind of day, its hours, the note and one line's disposition, so that a draft
    // restored in part would differ from the one saved.
    Rig rig(farmEvents(true));
    rig.openFor(0);
    CloseOutEditor* editor = rig.editor();
    ASSERT_TRUE(editor);
    QTest::mouseClick(editor->kindButton(1), Qt::LeftButton); // partial day
    editor->partialHours()->setFocus();
    editor->partialHours()->selectAll();
    QTest::keyClicks(editor->partialHours(), QStringLiteral("5"));
    QTest::keyClicks(editor->noteField(), QStringLiteral("Left for the vet"));
    QTest::mouseClick(editor->ledgerRow(1)->dispositionButton(), Qt::LeftButton);
    // A copy, because the editor is destroyed when the week changes. The later comparisons of
    // whole drafts are made against it, on an editor fetched anew.
    const CloseOutDraft typed = editor->draft();
    ASSERT_EQ(typed.mark.note, "Left for the vet");

    // To next week and back: it stands open under Ann's row again.
    QTest::mouseClick(rig.view->nextWeekButton(), Qt::LeftButton);
    Rig::settle();
    EXPECT_FALSE(rig.editor());
    QTest::mouseClick(rig.view->previousWeekButton(), Qt::LeftButton);
    Rig::settle();
    // No button is pressed between the return and this check: a changed draft reopens by itself
    // under its row.
    ASSERT_TRUE(rig.editor());
    EXPECT_EQ(rig.editor()->workerId(), "w1");
    EXPECT_EQ(rig.editorIndex(), 1);
    EXPECT_EQ(rig.editor()->draft(), typed);
    EXPECT_TRUE(rig.editor()->kindButton(1)->selected());
    EXPECT_EQ(rig.editor()->partialHours()->text(), QStringLiteral("5"));
    EXPECT_EQ(rig.editor()->noteField()->text(), QStringLiteral("Left for the vet"));
    EXPECT_EQ(rig.editor()->ledgerRow(1)->dispositionButton()->text(), QStringLiteral("Complete"));

    // Closed by the row's button, moved to Ben's row: opening Ann's again finds it.
    rig.openFor(0);
    EXPECT_FALSE(rig.editor());
    rig.openFor(0);
    ASSERT_TRUE(rig.editor());
    EXPECT_EQ(rig.editor()->draft(), typed);
    rig.openFor(1);
    ASSERT_TRUE(rig.editor());
    // Ben's draft has no kind set, which shows that drafts are kept per row and that Ann's partial
    // day does not leak into his.
    EXPECT_FALSE(rig.editor()->draft().mark.kind); // Ben's own, fresh
    rig.openFor(0);
    ASSERT_TRUE(rig.editor());
    EXPECT_EQ(rig.editor()->draft(), typed);
    EXPECT_TRUE(rig.appended().empty());

    // The close-out records the draft as typed, and ends it.
    QTest::mouseClick(rig.editor()->closeOutButton(), Qt::LeftButton);
    Rig::settle();
    const std::vector<std::string> events = rig.appended();
    ASSERT_FALSE(events.empty());
    // The attendance event comes first and carries the typed values: kind, 5 h and the note. The
    // rest of the batch is searched for x2 alone, since its full order is covered by the first
    // test.
    EXPECT_EQ(events.front(),
              "attendance.marked " + row1 + R"( {"kind":"partial","hours":5,"note":"Left for the vet"})");
    EXPECT_NE(std::find(events.begin(), events.end(), R"(alloc.disposition x2 {"disposition":"complete"})"),
              events.end());
    QTest::mouseClick(rig.view->undoButton(), Qt::LeftButton);
    Rig::settle();
    rig.openFor(0);
    ASSERT_TRUE(rig.editor());
    // After the undo the row opens with no kind set. The recorded close-out has ended the draft,
    // so neither the partial day nor its note returns.
    EXPECT_FALSE(rig.editor()->draft().mark.kind);
}

TEST(CloseOutEditorGui, CancelAndCrossEndTheDraftAndAnUntouchedOneIsNotKept)
{
    for (const bool cross : {false, true}) {
        // A new board for each button, so that a draft kept by mistake after Cancel cannot affect
        // the round for the cross.
        Rig rig(farmEvents(false));
        rig.openFor(0);
        QTest::mouseClick(rig.editor()->kindButton(3), Qt::LeftButton); // sick
        QTest::mouseClick(cross ? rig.editor()->closeButton() : rig.editor()->cancelButton(), Qt::LeftButton);
        Rig::settle();
        EXPECT_FALSE(rig.editor());
        rig.openFor(0);
        ASSERT_TRUE(rig.editor());
        EXPECT_FALSE(rig.editor()->draft().mark.kind) << (cross ? "✕" : "Cancel");

        // Opened and left as proposed: nothing comes back on return.
        QTest::mouseClick(rig.view->nextWeekButton(), Qt::LeftButton);
        QTest::mouseClick(rig.view->previousWeekButton(), Qt::LeftButton);
        Rig::settle();
        EXPECT_FALSE(rig.editor());
    }
}

// Uses the full application window, because leaving Planning for another section goes through the
// rail and not through the board's own navigation.
TEST(CloseOutEditorGui, ADraftLeftOpenInAnotherSectionIsOpenOnReturn)
{
    testing::DemoWindow demo;
    auto& [farm, window, root] = demo;
    // Looked up anew at each use, since the root's section changes with the rail. The cast gives
    // null while a section other than Planning is showing.
    const auto planning = [&] { return qobject_cast<PlanningView*>(root->section()); };
    ASSERT_TRUE(planning());
    // Finds the first row that still offers a close-out, as the demo farm's rows can be in other
    // states. The search stops at the row count, and the assertion below then fails before a row
    // out of range is touched.
    int row = 0;
    while (row < planning()->rowCount() &&
           planning()->day().rows[std::size_t(row)].button != RowButton::CloseOut)
        ++row;
    ASSERT_LT(row, planning()->rowCount());
    const std::string worker = planning()->day().rows[std::size_t(row)].workerId;
    QTest::mouseClick(planning()->rowWidget(row)->button(), Qt::LeftButton);
    Rig::settle();
    CloseOutEditor* editor = planning()->closeOutEditor();
    ASSERT_TRUE(editor);
    QTest::mouseClick(editor->kindButton(3), Qt::LeftButton); // sick
    ASSERT_TRUE(editor->kindButton(3)->selected());
    QTest::keyClicks(editor->noteField(), QStringLiteral("Flu"));

    // The draft has to survive three departures in a row, so being restored once must not use it
    // up. The trace names the section in a failure message.
    for (const char* away : {"areas", "report", "workers"}) {
        SCOPED_TRACE(away);
        QTest::mouseClick(root->rail()->button(QString::fromLatin1(away)), Qt::LeftButton);
        Rig::settle();
        QTest::mouseClick(root->rail()->button(QStringLiteral("planning")), Qt::LeftButton);
        Rig::settle();
        ASSERT_TRUE(planning());
        editor = planning()->closeOutEditor();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->workerId(), worker);
        EXPECT_EQ(planning()->closeOutWorkerId(), worker);
        EXPECT_TRUE(editor->kindButton(3)->selected());
        EXPECT_EQ(editor->noteField()->text(), QStringLiteral("Flu"));
    }
    // The loop leaves editor pointing at the one found on the last return. Cancelling it ends the
    // draft, and another trip through the rail must then find no editor.
    QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
    Rig::settle();
    QTest::mouseClick(root->rail()->button(QStringLiteral("areas")), Qt::LeftButton);
    QTest::mouseClick(root->rail()->button(QStringLiteral("planning")), Qt::LeftButton);
    Rig::settle();
    EXPECT_FALSE(planning()->closeOutEditor());
    window.clearContent();
}

// Kind 0 is the normal day, 1 partial, 3 sick and 4 a no-show. The hours strip belongs to the
// partial day, while the note field is hidden on a normal one.
TEST(CloseOutEditorGui, AttendanceChoicesFollowTheDraftMark)
{
    Rig rig(farmEvents(true));
    rig.openFor(0);
    CloseOutEditor* editor = rig.editor();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->kindButton(0)->selected());
    EXPECT_FALSE(editor->partialStrip()->isVisible());
    EXPECT_FALSE(editor->noteField()->isVisible());

    QTest::mouseClick(editor->kindButton(1), Qt::LeftButton); // "Partial day"
    EXPECT_TRUE(editor->kindButton(1)->selected());
    EXPECT_FALSE(editor->kindButton(0)->selected());
    EXPECT_TRUE(editor->partialStrip()->isVisible());
    // The partial day is proposed at 4 h on site. From 07:00 that ends at 11:00, after tea but
    // before lunch, so breaks are 0.25 h and 3.75 h remain to account for. The three figures are
    // time on site, breaks and hours to account for.
    EXPECT_EQ(editor->partialHours()->text(), QStringLiteral("4"));
    EXPECT_EQ(editor->leftAtText()->text(), QStringLiteral("· left 11:00"));
    EXPECT_EQ(editor->figureValue(0)->text(), QStringLiteral("4 h"));
    EXPECT_EQ(editor->figureValue(1)->text(), QStringLiteral("0.25 h"));
    EXPECT_EQ(editor->figureValue(2)->text(), QStringLiteral("3.75 h"));
    EXPECT_EQ(editor->noteField()->placeholderText(), QStringLiteral("Note…"));
    // Lines of 8 h against 3.75: overtime, in red.
    EXPECT_EQ(editor->noteVariant(), QStringLiteral("red"));
    // The lines keep their proposed 4.75 h and 3.25 h, so 8 h stand against 3.75 h and 4.25 h are
    // left over as overtime.
    EXPECT_EQ(editor->noteText(), QStringLiteral("4.25 h beyond the normal day — recorded as overtime."));

    editor->partialHours()->setFocus();
    editor->partialHours()->selectAll();
    // Text that is not a number counts as 0 hours in the draft, but the field keeps what was
    // typed, so a person can correct an entry halfway through.
    QTest::keyClicks(editor->partialHours(), QStringLiteral("x"));
    EXPECT_EQ(editor->draft().mark.hours, 0);
    EXPECT_EQ(editor->partialHours()->text(), QStringLiteral("x")); // not rewritten under the user

    QTest::mouseClick(editor->kindButton(4), Qt::LeftButton); // "No-show"
    EXPECT_EQ(editor->noteField()->placeholderText(), QStringLiteral("What was attempted…"));
    EXPECT_FALSE(editor->partialStrip()->isVisible());
    EXPECT_EQ(editor->figureValue(2)->text(), QStringLiteral("0 h"));
}

// Every text of the editor a person can read, visible or not aside.
QStringList shownTexts(const CloseOutEditor* editor)
{
    // Visibility is tested relative to the editor, which ignores whether the window itself is
    // shown. The empty box, the timeline pieces and the balance note are read through their own
    // accessors, so a wrong wording there is caught too.
    QStringList texts;
    for (const StyledText* text : editor->findChildren<StyledText*>())
        if (text->isVisibleTo(editor))
            texts << text->text();
    if (editor->emptyBox()->isVisibleTo(editor))
        texts << editor->emptyText();
    // The pieces are not among the labels collected above, so the bar is asked for the text of
    // each one in turn.
    for (const ActualBar* bar : editor->findChildren<ActualBar*>())
        if (bar->isVisibleTo(editor))
            for (int i = 0; i < int(bar->geometry().pieces.size()); ++i)
                texts << bar->pieceText(i);
    texts << editor->noteText();
    return texts;
}

// A worker off sick worked none of the plan: the editor says so in every
// text, keeps the plan's lines at 0 h to carry them forward, and what was
// removed leaves the board and its footer.
TEST(CloseOutEditorGui, ASickDaySaysNoHoursWereWorkedAndRecordsNone)
{
    // A default area is set on purpose: a sick day must book no remainder even where there is a
    // place for it.
    Rig rig(farmEvents(true));
    EXPECT_EQ(rig.view->footer()->content().planned, QStringLiteral("1/2 rows planned · 8 h"));
    rig.openFor(0);
    CloseOutEditor* editor = rig.editor();
    ASSERT_TRUE(editor);
    // Lists phrases that would be false on a day nobody worked and looks for them in whatever the
    // editor shows. The lambda holds the editor variable by reference, so it also reads the second
    // editor opened further down.
    const auto noneSays = [&](const char* when) {
        for (const QString& text : shownTexts(editor))
            for (const char* untrue :
                 {"overtime", "left early", "Nothing was planned", "Balanced", "remainder"})
                EXPECT_FALSE(text.contains(QLatin1String(untrue), Qt::CaseInsensitive))
                    << when << ": " << text.toStdString();
    };

    QTest::mouseClick(editor->kindButton(3), Qt::LeftButton); // "Sick"
    Rig::settle();
    EXPECT_EQ(editor->noteText(), QStringLiteral("Off sick — no hours to account for."));
    EXPECT_EQ(editor->rightHead()->text(), QStringLiteral("What was planned"));
    EXPECT_FALSE(editor->timeline()->isVisible());
    EXPECT_FALSE(editor->progressBar()->isVisible());
    EXPECT_FALSE(editor->addButton()->isVisible());
    EXPECT_EQ(editor->figureValue(2)->text(), QStringLiteral("0 h"));
    ASSERT_EQ(editor->ledgerCount(), 2);
    // The line gives up its hours field but keeps its disposition, because what was planned still
    // has to be either carried forward or completed.
    EXPECT_EQ(editor->ledgerRow(0)->notWorkedText()->text(), QStringLiteral("4.75 h planned, not worked"));
    EXPECT_TRUE(editor->ledgerRow(0)->notWorkedText()->isVisible());
    EXPECT_FALSE(editor->ledgerRow(0)->hoursField()->isVisible());
    EXPECT_TRUE(editor->ledgerRow(0)->dispositionButton()->isVisible());
    noneSays("sick");

    // Back to a working day by mistake and again: the hours come back as proposed.
    QTest::mouseClick(editor->kindButton(0), Qt::LeftButton);
    // Choosing sick must not overwrite the proposed hours with 0: 4.75 h and 3.25 h are back and
    // balance the 8 h again.
    EXPECT_EQ(editor->noteText(), QStringLiteral("Balanced against the normal day."));
    EXPECT_TRUE(editor->ledgerRow(0)->hoursField()->isVisible());
    EXPECT_EQ(editor->ledgerRow(0)->hoursField()->text(), QStringLiteral("4.75"));
    QTest::mouseClick(editor->kindButton(3), Qt::LeftButton);

    // Weeding was not to be carried: removed. Pruning stays, to be carried forward.
    QTest::mouseClick(editor->ledgerRow(1)->removeButton(), Qt::LeftButton);
    Rig::settle();
    ASSERT_EQ(editor->ledgerCount(), 1);
    EXPECT_EQ(editor->noteText(), QStringLiteral("Off sick — no hours to account for."));
    noneSays("one line removed");

    QTest::mouseClick(editor->closeOutButton(), Qt::LeftButton);
    Rig::settle();
    // Pruning is recorded with 0 hours worked and carried, so its task is not marked done. No
    // allocation follows for Yard, as nothing is left to account for.
    const std::vector<std::string> expected{
        "attendance.marked " + row1 + R"( {"kind":"sick","hours":4})",
        "alloc.removed x2 {}",
        R"(alloc.actual x1 {"hours":0})",
        R"(alloc.disposition x1 {"disposition":"carry"})",
        "day.row_closed " + row1 +
            R"( {"dayHours":null,"normalDay":{"start":"07:00","teaStart":"09:30","teaEnd":"09:45","lunchStart":"12:00","lunchEnd":"12:45","end":"16:00"}})",
    };
    EXPECT_EQ(rig.appended(), expected);
    // The plan kept is counted as planned, the removed one not; no hours count as worked.
    EXPECT_EQ(rig.view->footer()->content().planned, QStringLiteral("1/2 rows planned · 4.75 h"));
    EXPECT_EQ(rig.view->footer()->content().closed, QStringLiteral("1/2 closed out"));
    EXPECT_EQ(rig.view->day().rows[0].totalText, "0 h");
    // Builds the following day from the store at the moment of the call, so the same lambda can be
    // asked again after the second close-out.
    const auto carried = [&] {
        std::vector<std::string> names;
        for (const CarriedEntry& e : buildPlanningDay(rig.store.state(), "2025-08-07", rig.clock).carried)
            names.push_back(e.name);
        return names;
    };
    EXPECT_EQ(carried(), std::vector<std::string>{"Pruning"});

    // Undone, and closed out again with every line removed: nothing planned is left.
    QTest::mouseClick(rig.view->undoButton(), Qt::LeftButton);
    Rig::settle();
    // Called for its effect: it marks the events of the undo as seen, so that the counts below
    // cover the second close-out alone.
    rig.appended();
    rig.openFor(0);
    editor = rig.editor();
    ASSERT_TRUE(editor);
    QTest::mouseClick(editor->kindButton(3), Qt::LeftButton);
    // Removes index 0 twice, since the second line moves up once the first is gone. Settling in
    // between lets the ledger drop the removed row before the next click.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(editor->ledgerRow(0)->removeButton(), Qt::LeftButton);
        Rig::settle();
    }
    ASSERT_EQ(editor->ledgerCount(), 0);
    EXPECT_TRUE(editor->emptyBox()->isVisible());
    EXPECT_EQ(editor->emptyText(), QStringLiteral("Every line is removed: nothing is carried forward."));
    noneSays("every line removed");
    QTest::mouseClick(editor->closeOutButton(), Qt::LeftButton);
    Rig::settle();
    const std::vector<std::string> events = rig.appended();
    // Both allocations must be removed exactly once. With no plan left, the footer falls to 0 rows
    // and 0 h, and the next day has nothing to carry.
    EXPECT_EQ(std::count(events.begin(), events.end(), "alloc.removed x1 {}"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "alloc.removed x2 {}"), 1);
    EXPECT_EQ(rig.view->footer()->content().planned, QStringLiteral("0/2 rows planned · 0 h"));
    EXPECT_TRUE(carried().empty());
}

// Fourteen workers, each with Pruning on the first third: more rows than the board shows at once.
std::vector<EventDraft> longFarmEvents()
{
    // Only the first third is planned, which leaves third 2 of row 0 empty for the test to select.
    std::vector<EventDraft> d;
    d.emplace_back("area.added", "a1", Json{{"name", "Yard"}});
    d.emplace_back("task.added", "t1", Json{{"name", "Pruning"}, {"parentId", "a1"}});
    for (int i = 0; i < 14; ++i) {
        const std::string id = "w" + std::to_string(i);
        d.emplace_back("worker.added", id, Json{{"name", "Worker " + std::to_string(i)}});
        d.emplace_back("alloc.planned", "x" + std::to_string(i),
                       Json{{"date", today}, {"workerId", id}, {"nodeId", "t1"}, {"thirds", {0}}});
    }
    return d;
}

// The close-out of the bottom row opens wholly in view, its footnote and
// buttons clear of the selection bar floating over the bottom of the list.
TEST(CloseOutEditorGui, TheBottomRowsCloseOutOpensInViewClearOfTheSelectionBar)
{
    // Two things compete for the bottom of the list here: the editor, which lengthens the content
    // below the last row, and the selection bar lying over it.
    Rig rig(longFarmEvents());
    QScrollArea* scroll = rig.view->rowScroll();
    const int last = rig.view->rowCount() - 1;
    QScrollBar* bar = scroll->verticalScrollBar();
    // Without a scroll range the rows would all fit, and the test would pass without any scrolling
    // being needed.
    ASSERT_GT(bar->maximum(), 0);
    // A cell selected on the first row brings the selection bar up.
    QTest::mouseClick(rig.row(0), Qt::LeftButton, {}, rig.cell(0, 2));
    Rig::settle();
    ASSERT_TRUE(rig.view->selectionBar()->isVisible());

    // Scrolled down as far as it goes, the last row's "Close out" is pressed.
    bar->setValue(bar->maximum());
    Rig::settle();
    // Positions are compared in the viewport's coordinates, where being contained in its rectangle
    // means being wholly on view.
    const QRect viewport = scroll->viewport()->rect();
    const auto inViewport = [&](QWidget* w) {
        return QRect(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
    };
    ASSERT_TRUE(viewport.contains(inViewport(rig.row(last)->button())));
    // The list already stands at its old maximum, so an editor inserted under the last row would
    // start below the visible part unless the board scrolls to it.
    rig.openFor(last);
    CloseOutEditor* editor = rig.editor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(rig.editorIndex(), last + 1);

    const QRect shown = inViewport(editor);
    EXPECT_TRUE(viewport.contains(shown))
        << "editor " << shown.top() << "–" << shown.bottom() << " in a viewport of " << viewport.height();
    QWidget* selectionBar = rig.view->selectionBar();
    ASSERT_TRUE(selectionBar->isVisible());
    // Mapped through global coordinates because mapTo() works only towards an ancestor, and the
    // bar need not be a child of the viewport.
    const QRect barRect(scroll->viewport()->mapFromGlobal(selectionBar->mapToGlobal(QPoint(0, 0))),
                        selectionBar->size());
    // Containment alone is not enough: the bar floats inside the viewport, so an editor could be
    // within it and still be partly covered.
    EXPECT_FALSE(shown.intersects(barRect))
        << "editor bottom " << shown.bottom() << ", bar top " << barRect.top();
    EXPECT_TRUE(viewport.contains(barRect));
}

TEST(CloseOutEditorGui, LongFractionsShowRoundedAndRecordUnrounded)
{
    std::vector<EventDraft> events = farmEvents(false);
    // 7/3 h is 2.333…, which two decimals cannot hold, so a value read back from the field would
    // differ from the stored one.
    events.emplace_back("alloc.actual", "x1", Json{{"hours", 7.0 / 3}});
    Rig rig(events);
    rig.openFor(0);
    CloseOutEditor* editor = rig.editor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->ledgerRow(0)->hoursField()->text(), QStringLiteral("2.33"));
    // A step adds half an hour to the unrounded value: 2.333… becomes 2.833…, shown as 2.83.
    // Stepping back gives 7/3 again without a rounding error, so the exact comparison at the end
    // holds. Working from the shown 2.33 would record 2.33.
    QTest::mouseClick(editor->ledgerRow(0)->plusButton(), Qt::LeftButton);
    EXPECT_EQ(editor->ledgerRow(0)->hoursField()->text(), QStringLiteral("2.83"));
    QTest::mouseClick(editor->ledgerRow(0)->minusButton(), Qt::LeftButton);
    QTest::mouseClick(editor->closeOutButton(), Qt::LeftButton);
    Rig::settle();
    const FarmState& s = rig.store.state();
    EXPECT_EQ(*s.allocations.find("x1")->actual, 7.0 / 3);
}

// Tries the three gestures of the timeline in turn: moving the edge between two pieces, moving the
// end of the day, and reordering. Each starts from the draft the previous one left behind.
TEST(CloseOutEditorGui, TimelineDragsChangeOnlyTheDraft)
{
    Rig rig(farmEvents(true));
    rig.openFor(0);
    CloseOutEditor* editor = rig.editor();
    ASSERT_TRUE(editor);
    ActualBar* bar = editor->timeline()->actualBar();
    ASSERT_TRUE(bar->isVisible());
    // A copy of the layout before any drag. Later steps ask the bar again, because the handles
    // move with the hours.
    const ActualBarGeometry g = bar->geometry();
    ASSERT_EQ(g.handles.size(), 2u); // Pruning|Weeding and the day end
    EXPECT_EQ(bar->tooltipAt(QPointF(g.handles[0].x, 10)),
              QStringLiteral("Drag to move hours between neighbours"));
    // The cursor changes 4 pixels away from the handle as well, so the edge can be caught without
    // hitting it exactly.
    EXPECT_EQ(bar->cursorAt(QPointF(g.handles[0].x + 4, 10)), Qt::SplitHCursor);
    EXPECT_EQ(bar->tooltipAt(QPointF(10, 10)), QStringLiteral("Pruning · 4.75 h — drag to reorder"));

    // Half an hour to the right across the edge, by the pointer.
    const QPoint press(int(std::round(g.handles[0].x)), 10);
    QTest::mousePress(bar, Qt::LeftButton, {}, press);
    ASSERT_EQ(bar->activeGesture(), &bar->edgeGesture());
    // A pull of 0.55 h lands on the half-hour step, which also absorbs the pixel rounding. Pruning
    // grows from 4.75 to 5.25 h and Weeding shrinks from 3.25 to 2.75 h, so the total stays at 8
    // h.
    QTest::mouseMove(bar, press + QPoint(int(std::round(g.pixelsPerHour() * 0.55)), 0));
    QTest::mouseRelease(bar, Qt::LeftButton, {},
                        press + QPoint(int(std::round(g.pixelsPerHour() * 0.55)), 0));
    EXPECT_FALSE(bar->activeGesture());
    EXPECT_EQ(editor->draft().lines[0].actual, 5.25);
    EXPECT_EQ(editor->draft().lines[1].actual, 2.75);
    EXPECT_EQ(editor->ledgerRow(0)->hoursField()->text(), QStringLiteral("5.25"));

    // The day end two hours to the left: a partial day of 7 h, Weeding down to 0.75.
    const double end = bar->geometry().dayEnd()->x;
    // This gesture is driven directly, with fractional positions. The end moves from 9 h on site
    // to 7 h, so the worker leaves at 14:00. Less 1 h of breaks, 6 h remain; Pruning keeps its
    // 5.25 h and Weeding, the last piece, is cut to 0.75 h.
    ASSERT_TRUE(bar->pressAt(QPointF(end, 10)));
    bar->activeGesture()->moveTo(end - 2 * bar->geometry().pixelsPerHour());
    bar->activeGesture()->release();
    EXPECT_EQ(editor->draft().mark.kind, "partial");
    EXPECT_EQ(editor->draft().mark.hours, 7);
    EXPECT_TRUE(editor->kindButton(1)->selected());
    EXPECT_EQ(editor->leftAtText()->text(), QStringLiteral("· left 14:00"));
    EXPECT_EQ(editor->ledgerRow(1)->hoursField()->text(), QStringLiteral("0.75"));

    // Pruning dragged past half of Weeding: the ledger follows the new order.
    ASSERT_TRUE(bar->pressAt(QPointF(5, 10)));
    // The swap happens once the piece has travelled more than half its neighbour's width, hence
    // the 2 extra pixels. The width is read now because Weeding has just shrunk.
    const double half = bar->geometry().segment(1)->rect.w / 2;
    bar->activeGesture()->moveTo(5 + half + 2);
    // The order changes while the piece is still held, before the release. Afterwards Pruning is
    // the second line of the draft.
    EXPECT_EQ(editor->ledgerRow(0)->name(), QStringLiteral("Weeding"));
    bar->activeGesture()->release();
    EXPECT_EQ(editor->draft().lines[1].nodeId, "t1");

    EXPECT_TRUE(rig.appended().empty());
}

} // namespace
} // namespace ht
