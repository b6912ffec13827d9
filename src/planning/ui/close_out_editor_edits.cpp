/*
 * Keeps the widgets, the spoken balance and the store in step with the draft. An edit changes
 * m_draft first, then calls rebuildLedger if lines were added, removed or moved, then refresh,
 * which works out m_figures and pushes both into the widgets. speakBalance compares with
 * m_balance, the balance last said, so that unchanged news is not repeated; edits with more to
 * tell call refresh(false) and speak for themselves. closeOut turns the draft into events and sets
 * m_recorded, which silences the balance from then on.
 */
#include "planning/ui/close_out_editor.h"

#include "areas/area_tree.h"
#include "kit/accessible_alert.h"
#include "kit/components.h"
#include "kit/style.h"
#include "planning/ui/board_paint.h"
#include "state/store.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

// What follows the draft: the edits, the ledger made again when its lines
// change, the figures and the note, and the close-out itself.
namespace ht {

using board::qstr;

// Null or the snapshot already held does nothing. The draft is not touched, even if the plan
// behind it has changed.
void CloseOutEditor::setState(std::shared_ptr<const FarmState> state)
{
    if (!state || state == m_state)
        return;
    m_state = std::move(state);
    // Worked out after the new state is in place, because the worker's budget for the day may have
    // changed with it.
    m_bounds =
        thirdBounds(budgetOn(*m_state, m_state->workers.find(m_draft.workerId), m_draft.date).thirds());
    // Needed even when the number of lines is the same: names, paths and colours are written to
    // the rows only there.
    rebuildLedger();
    refresh();
}

void CloseOutEditor::addLine(const std::string& nodeId)
{
    // False means that no line was added, so there is nothing to show. The budget is the one from
    // the last refresh.
    if (!addCloseOutLine(m_draft, nodeId, m_figures.figures.budget))
        return;
    rebuildLedger();
    refresh();
}

void CloseOutEditor::closeOut()
{
    // Against the state as it is now, which the board has kept up to date.
    m_recorded = true;
    // m_recorded is set by now, so if the new state comes back through setState its refresh does
    // not speak over the result.
    m_store.emit(closeOutEvents(m_store.state(), m_draft, m_clock));
    // The editor is still used below, so a handler of this signal must not delete it on the spot;
    // deleteLater is fine.
    Q_EMIT done();
    // After done, which gives the focus back to the row: the reader says the
    // result after the row it lands on. Only a row that closed is said closed.
    const FarmState& now = m_store.state();
    if (now.closedRows.contains(rowKey(m_draft.date, m_draft.workerId)))
        announce(this, qstr(closeOutResultSpeech(now, m_draft)));
}

void CloseOutEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Hiding and showing the editor again does not repeat the title.
    if (m_opened)
        return;
    // From here on speakBalance may speak. The balance is stored as said, so the next refresh
    // without a change stays quiet.
    m_opened = true;
    m_balance = qstr(balanceSpeech(*m_state, m_figures));
    announce(this, accessibleName() + QStringLiteral(". ") + m_balance);
}

void CloseOutEditor::speakBalance(const QString& change)
{
    const QString balance = qstr(balanceSpeech(*m_state, m_figures));
    // Silent before the first show and after recording. An unchanged balance is left out too,
    // unless there is a change to tell, which is then said with the balance after it.
    if (!m_opened || m_recorded || (balance == m_balance && change.isEmpty()))
        return;
    m_balance = balance;
    announce(this, change.isEmpty() ? balance : change + QLatin1Char(' ') + balance);
}

QString CloseOutEditor::noteText() const
{
    // The cast holds because buildRight makes m_noteBox a NoteBox; the member is a plain QWidget
    // pointer.
    return static_cast<const NoteBox*>(m_noteBox)->plainText();
}

QString CloseOutEditor::noteVariant() const
{
    return static_cast<const NoteBox*>(m_noteBox)->variant();
}

QString CloseOutEditor::emptyText() const
{
    return static_cast<const EmptyLedger*>(m_empty)->text();
}

// Only the kind changes. Hours, note and lines stay in the draft, so going back to a partial day
// shows the hours entered before.
void CloseOutEditor::setKind(std::optional<std::string> kind)
{
    m_draft.mark.kind = std::move(kind);
    refresh();
}

// The timeline has already written its edit into the draft. Moved lines need the rows filled anew,
// since refresh alone updates only hours, disposition and absence.
void CloseOutEditor::timelineEdited(bool linesMoved)
{
    if (linesMoved)
        rebuildLedger();
    refresh();
}

// One look for each line, in the draft's order, because the timeline receives lines and looks as
// two lists side by side.
std::vector<TimelineLineLook> CloseOutEditor::lineLooks() const
{
    std::vector<TimelineLineLook> looks;
    looks.reserve(m_draft.lines.size());
    for (const CloseOutLine& line : m_draft.lines) {
        const Node* node = m_state->nodes.find(line.nodeId);
        const std::string colour = areaColour(*m_state, line.nodeId);
        looks.push_back({node ? qstr(node->name) : QStringLiteral("—"), style::hexColour(colour),
                         style::hexColour(tint(colour))});
    }
    return looks;
}

// Row i shows line i. Existing rows are kept and filled again, so only the difference in number is
// made or dropped, at the end.
void CloseOutEditor::rebuildLedger()
{
    while (m_ledger.size() > m_draft.lines.size()) {
        LedgerRow* row = m_ledger.back();
        m_ledger.pop_back();
        m_ledgerLayout->removeWidget(row);
        // Deletion waits for the event loop, so the row is hidden now or it would stay in view
        // until then.
        row->hide();
        row->deleteLater(); // it may be the row whose button asked for this
    }
    while (m_ledger.size() < m_draft.lines.size()) {
        // Safe to capture for the row's lifetime: rows leave only from the end, so a row's index
        // does not change.
        const int index = int(m_ledger.size());
        auto* row = new LedgerRow(m_ledgerLayout->parentWidget());
        m_ledgerLayout->addWidget(row);
        m_ledger.push_back(row);
        // Looks the line up at each signal instead of keeping a pointer, which would dangle once
        // the vector grows or shrinks. Null when the row has outlasted its line.
        const auto line = [this, index]() -> CloseOutLine* {
            return index < int(m_draft.lines.size()) ? &m_draft.lines[std::size_t(index)] : nullptr;
        };
        connect(row, &LedgerRow::dispositionToggled, this, [this, line] {
            if (CloseOutLine* l = line()) {
                // Whatever is not "carry" becomes "carry".
                l->disposition = l->disposition == "carry" ? "complete" : "carry";
                refresh();
            }
        });
        connect(row, &LedgerRow::stepped, this, [this, line, row](double delta) {
            if (CloseOutLine* l = line()) {
                // Stops at zero: 0.25 less a step of 0.5 gives 0, not -0.25. There is no upper
                // limit, as more than the budget counts as overtime.
                l->actual = std::max(0.0, l->actual + delta);
                refresh(false);
                // The step's button keeps the focus: the line's new hours are said with the balance.
                speakBalance(qstr(lineHoursSpeech(row->name().toStdString(), l->actual)));
            }
        });
        connect(row, &LedgerRow::hoursTyped, this, [this, line](double hours) {
            if (CloseOutLine* l = line()) {
                // The row is written back by refresh, but showHours leaves the text alone while it
                // is being typed.
                l->actual = hours;
                refresh();
            }
        });
        connect(row, &LedgerRow::removeClicked, this, [this, index, row] {
            if (index >= int(m_draft.lines.size()))
                return;
            // Copied before the line goes, because rebuildLedger gives this row the next line's
            // name or drops it.
            const QString name = row->name();
            removeCloseOutLine(m_draft, index);
            rebuildLedger();
            refresh(false);
            speakBalance(name + qstr(closeOutText::removed));
        });
    }
    // Both lists have the same length by now, so one index serves for both.
    for (std::size_t i = 0; i < m_ledger.size(); ++i) {
        const CloseOutLine& line = m_draft.lines[i];
        const Node* node = m_state->nodes.find(line.nodeId);
        const QString name = node ? qstr(node->name) : QStringLiteral("—");
        m_ledger[i]->setLine(line, name, qstr(pathLabel(*m_state, line.nodeId)),
                             style::hexColour(areaColour(*m_state, line.nodeId)));
    }
    // New rows were appended to the window's Tab chain: back into layout order.
    const std::vector<QWidget*> chain = focusChain();
    // Each call places the second widget right after the first, so going through the pairs in turn
    // orders the whole chain.
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    // Sent on every call, even if no row was made. The call from the constructor comes before
    // anyone can connect.
    Q_EMIT focusChainChanged();
}

// Hidden controls are listed too, such as the hours on a normal day; Qt passes over them when
// tabbing. With three lines the chain has 1 + 5 + 2 + 3 × 5 + 4 = 27 entries.
std::vector<QWidget*> CloseOutEditor::focusChain() const
{
    std::vector<QWidget*> chain{m_close};
    chain.insert(chain.end(), m_kinds.begin(), m_kinds.end());
    chain.push_back(m_partialHours);
    chain.push_back(m_note);
    for (LedgerRow* row : m_ledger)
        for (QWidget* w :
             std::initializer_list<QWidget*>{row->dispositionButton(), row->minusButton(), row->hoursField(),
                                             row->plusButton(), row->removeButton()})
            chain.push_back(w);
    chain.push_back(m_add);
    chain.push_back(m_noteBox);
    chain.push_back(m_cancel);
    chain.push_back(m_closeOut);
    return chain;
}

void CloseOutEditor::keyPressEvent(QKeyEvent* event)
{
    // A key that a child control ignores travels up to here. Accepting it keeps the same Escape
    // from also reaching the widgets around the editor.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        Q_EMIT done();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CloseOutEditor::refresh(bool speak)
{
    // First, because everything below reads m_figures, and so do refreshMark and refreshLines.
    m_figures = closeOutFigures(*m_state, m_draft);
    refreshMark();
    refreshLines();

    // An absence has no hours to measure: the note alone says so.
    const bool absent = m_figures.note == CloseOutNote::Absent;
    m_progress->setVisible(!absent);
    m_progressText->setVisible(!absent);
    m_progress->setFill(progressFraction(m_figures),
                        style::colour(m_figures.overtime > 0 ? "amber" : "green"));
    m_progressText->setText(qstr(ht::progressText(m_figures)));
    // A remainder is checked before overtime; with neither the day is balanced and the text is
    // green.
    m_progressText->setColour(m_figures.remainder > 0  ? "amber-deep"
                              : m_figures.overtime > 0 ? "red-deep"
                                                       : "green-deep");
    const QString variant = m_figures.note == CloseOutNote::Remainder  ? QStringLiteral("amber")
                            : m_figures.note == CloseOutNote::Overtime ? QStringLiteral("red")
                            : absent                                   ? QStringLiteral("plain")
                                                                       : QStringLiteral("green");
    static_cast<NoteBox*>(m_noteBox)->setNote(closeOutNoteText(*m_state, m_figures), variant);
    // The same words that are announced, so a reader can come back to the balance at any time.
    m_noteBox->setAccessibleName(qstr(balanceSpeech(*m_state, m_figures)));
    m_noteBox->setAccessibleDescription(qstr(figuresSpeech(m_figures)));
    // Last, when the note and its description already carry the new figures.
    if (speak)
        speakBalance();
}

void CloseOutEditor::refreshMark()
{
    const DraftMark& mark = m_draft.mark;
    // A draft without a kind equals the choice without one, so the normal day shows as chosen.
    for (std::size_t i = 0; i < m_kinds.size(); ++i)
        m_kinds[i]->setSelected(kindChoices[i].kind == mark.kind);
    const bool partial = mark.kind == "partial";
    m_partial->setVisible(partial);
    if (partial) {
        // Skipped while the strip is hidden; the field catches up when the kind becomes partial.
        showHours(m_partialHours, mark.hours);
        const QString leftAt = qstr(m_figures.figures.leftAt.value_or(std::string()));
        m_leftAt->setText(QStringLiteral("· left ") + leftAt);
        // Read with the field; typing in it says it with the balance.
        m_partialHours->setAccessibleDescription(leftAt.isEmpty() ? QString()
                                                                  : qstr(closeOutText::leftAt) + leftAt);
    }
    // Hidden on a normal day, yet its text stays in the draft.
    m_note->setVisible(mark.kind.has_value());
    m_note->setPlaceholderText(
        qstr(mark.kind == "no_show" ? closeOutText::noShowPlaceholder : closeOutText::notePlaceholder));
    // Setting equal text would still throw the cursor to the end while the user types.
    if (m_note->text().toStdString() != mark.note)
        m_note->setText(qstr(mark.note));
    const DayFigures& f = m_figures.figures;
    m_figureValues[0]->setText(hoursQ(f.onSite) + QStringLiteral(" h"));
    m_figureValues[1]->setText(hoursQ(f.breaks) + QStringLiteral(" h"));
    m_figureValues[2]->setText(hoursQ(f.budget) + QStringLiteral(" h"));
}

void CloseOutEditor::refreshLines()
{
    // On a whole-day absence there is no day to divide: the lines stand for
    // the plan, of which nothing was worked, and no line can be added.
    const bool absent = isWholeDayAbsence(m_draft.mark);
    m_rightHead->setText(qstr(absent ? closeOutText::absentHead : closeOutText::whereTimeWent));
    // Tests the budget of the normal day, not of the day as marked; a day without normal hours
    // gets no bars.
    const bool timeline = m_figures.normal.budget > 0 && !absent;
    m_timeline->setVisible(timeline);
    if (timeline)
        m_timeline->setContent(m_draft.lines, lineLooks(), m_figures.figures.budget, m_figures.normal.budget,
                               m_bounds);
    m_empty->setVisible(m_draft.lines.empty());
    static_cast<EmptyLedger*>(m_empty)->setText(qstr(emptyLedgerText(m_draft)));
    m_add->setVisible(!absent);
    // Rows and lines agree after rebuildLedger; the double bound keeps the indexing in range if
    // they ever differ.
    for (std::size_t i = 0; i < m_ledger.size() && i < m_draft.lines.size(); ++i) {
        const CloseOutLine& line = m_draft.lines[i];
        LedgerRow* row = m_ledger[i];
        row->setAbsent(absent, line.planned);
        // Written even while an absence hides the field, so it is right when the steps come back.
        row->setHours(line.actual);
        row->dispositionButton()->setCarry(line.disposition == "carry");
    }
}

} // namespace ht
