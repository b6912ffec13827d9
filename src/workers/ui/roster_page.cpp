/*
 * Builds the roster table and turns what is typed or clicked in it into store events. The controls
 * ask for an event draft and emit it to the store; no handler writes a changed figure into a row
 * itself. New state comes in through refresh, which sets the stat cards, rebuilds the table if the
 * list of workers differs from the one it was built for, fills the rows in place and then applies
 * the deactivated filter. Rows are keyed by worker id, and handlers look worker and row up again
 * when they run, since a rebuild replaces the widgets.
 */
#include "workers/ui/roster_page.h"

#include "areas/ui/worker_avatar.h"
#include "calendar/calendar.h"
#include "calendar/number_style.h"
#include "calendar/working_day.h"
#include "kit/components.h"
#include "kit/style.h"
#include "state/store.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>

namespace ht {

namespace {

QString qstr(const std::string& text)
{
    return QString::fromStdString(text);
}

// Applied through the opacity effect that rebuildTable puts on a row; applyVisibility switches it
// on for deactivated workers.
constexpr qreal deactivatedOpacity = 0.5;
// Stands in a figure cell when the totals hold no entry for the worker, so "nothing recorded" does
// not read as a zero.
const QString dash = QStringLiteral("\u2014");
constexpr int cellPadding = 20; // the table's cell holders: 10 on either side

// The order has to match the column list given to the Table and the cells given to addRow in
// rebuildTable, because textCell picks a column by this number.
enum Column { WorkerColumn, HoursColumn, DaysColumn, LastColumn, DayLengthColumn, ActionsColumn };

// The figure columns as wide as their head or the widest text they show, in
// the current fonts, and no wider: the rest goes to the names.
struct ColumnWidths
{
    int hours = 0;
    int days = 0;
    int last = 0;
    int dayLength = 0;
    int actions = 0;
};

// Measured anew for each table that is built, so a changed font takes effect at the next rebuild.
// The widget columns are sized from throwaway widgets that are never shown.
ColumnWidths columnWidths()
{
    const style::TextStyle head = style::look("th").text;
    const style::TextStyle figure = style::look("td", "num").text;
    // Takes the wider of head and sample and rounds up before the padding is added: a text of 61.2
    // becomes 62, and the column 82. Rounding down could cut the last character.
    const auto width = [&](const char* title, const QString& widest, const style::TextStyle& text) {
        return int(std::ceil(std::max(style::textWidth(QString::fromLatin1(title), head),
                                      style::textWidth(widest, text)))) +
               cellPadding;
    };
    ColumnWidths w;
    // The samples are upper ends, not limits: a figure that runs wider than 99999.75 hours or 9999
    // days would no longer be covered by the measured width.
    w.hours = width("Hours", qstr(readableHours(99999.75)), figure);
    w.days = width("Days", qstr(readableCount(9999)), figure);
    // A date with its year ("Wed 30 Sep 2026").
    w.last = width("Last worked", QStringLiteral("Wed 30 Sep 2026"), style::look("td", "muted num").text);
    DayLengthBox box;
    Label unit(QStringLiteral(" h"), "hint");
    // The empty sample makes the first operand the head alone. The other is the field's fixed 72,
    // the unit beside it and the padding of 20, so this column is at least 92 wide.
    w.dayLength =
        std::max(width("Day length", {}, figure), box.width() + unit.sizeHint().width() + cellPadding);
    // The button changes its text in place when a worker is switched, so the column is sized for
    // the longer of the two words.
    int button = 0;
    for (const QString& text : {QStringLiteral("Deactivate"), QStringLiteral("Reactivate")})
        button = std::max(button, Button(text, QStringLiteral("sm")).sizeHint().width());
    w.actions = button + cellPadding;
    return w;
}

} // namespace

// ---- Day length field -------------------------------------------------------------

DayLengthBox::DayLengthBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    style::setStyleName(this, "hours-in");
    // The upper end is not fixed for good: showValue raises it for a longer stored day and brings
    // it back to 24 afterwards.
    setRange(0, dayLengthLimit);
    setDecimals(2);
    setSingleStep(0.25);
    setAlignment(Qt::AlignCenter);
    setFont(style::font({12, 400, style::Face::Mono}));
    setFixedWidth(72);
    setAccelerated(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    // textEdited fires for the user's typing and not for text set by the program, so showValue
    // cannot come back as an edit. Keystrokes are reported as they happen: replacing 8 with "12"
    // tells 1 and then 12.
    connect(lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { report(readDayHours(text.toStdString())); });
}

void DayLengthBox::showValue(double hours)
{
    // Blocks the spin box's own signals while range and value change. The maximum has to be set
    // before the value, as setValue clamps to the range: a stored 26 would otherwise show as 24.
    const QSignalBlocker blocker(this);
    // A longer day can arrive by a merge: it is shown as stored, and the
    // field accepts it (and nothing longer) until the value changes.
    setMaximum(std::isfinite(hours) ? std::max(dayLengthLimit, hours) : dayLengthLimit);
    setValue(hours);
    // Read back instead of copied from the argument, because the box rounds to two decimals and
    // clamps. Typing the value already shown then counts as no change.
    m_reported = value();
}

QString DayLengthBox::textFromValue(double value) const
{
    // This, valueFromText and validate replace the locale's number format together, so the field
    // shows and reads one notation; changing one of them alone would make the box reject or
    // misread its own text.
    return QString::fromStdString(formatHours(value));
}

double DayLengthBox::valueFromText(const QString& text) const
{
    return readDayHours(text.toStdString());
}

// Decides at each keystroke whether the new text may stand. Invalid keeps the keystroke out, so
// with a maximum of 24 a "5" typed after "2" is refused, as is a minus sign or a second point.
QValidator::State DayLengthBox::validate(QString& input, int&) const
{
    static const QRegularExpression decimal(QStringLiteral("^\\d*\\.?\\d*$"));
    if (!decimal.match(input).hasMatch())
        return QValidator::Invalid;
    // Neither text is a number yet, but both must be allowed on the way to one, such as ".5". Left
    // like this, the field is corrected to its previous value when editing ends.
    if (input.isEmpty() || input == QStringLiteral("."))
        return QValidator::Intermediate;
    return readDayHours(input.toStdString()) <= maximum() ? QValidator::Acceptable : QValidator::Invalid;
}

void DayLengthBox::stepBy(int steps)
{
    // The base class clamps the step to the range and sets the text itself, which raises no
    // textEdited, so the new value is reported here. A step up at 24 leaves 24, and report then
    // stays silent.
    QDoubleSpinBox::stepBy(steps);
    report(value());
}

// The one place hoursChanged is emitted, for typing and stepping alike. m_reported starts at -1,
// which lies outside the range, so the first value is told even if it is 0.
void DayLengthBox::report(double hours)
{
    // "7" then "7." is one value: told once.
    if (hours == m_reported)
        return;
    m_reported = hours;
    // Spelt Q_EMIT because Qt's short keyword macro would blank out the name of the store's own
    // emit method.
    Q_EMIT hoursChanged(hours);
}

// ---- Page ---------------------------------------------------------------------

RosterPage::RosterPage(Store& store, const Clock& clock, QWidget* parent)
    : QWidget(parent), m_store(store), m_clock(clock)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(18, 18, 18, 18);
    m_column->setSpacing(14);

    auto* stats = new QHBoxLayout;
    stats->setSpacing(10);
    // The order is relied on by refresh, which fills the cards by index 0, 1 and 2.
    for (const char* key : {"On the roster", "Hours recorded", "Deactivated"}) {
        auto* card = new StatCard(QString::fromLatin1(key), {}, content);
        card->valueLabel()->setVariant(QStringLiteral("num"));
        m_stats.push_back(card);
        stats->addWidget(card);
    }
    stats->addStretch(1);
    m_column->addLayout(stats);

    auto* addRow = new QWidget(content);
    addRow->setMaximumWidth(560);
    auto* addLayout = new QHBoxLayout(addRow);
    addLayout->setContentsMargins(0, 0, 0, 0);
    addLayout->setSpacing(8);
    m_name = new QLineEdit(addRow);
    style::setStyleName(m_name, "field-input");
    m_name->setFont(style::font({12}));
    m_name->setPlaceholderText(QStringLiteral("New worker's name\u2026"));
    m_name->setAccessibleName(QStringLiteral("New worker's name"));
    m_add = new Button(QStringLiteral("Add worker"), QStringLiteral("primary"), addRow);
    m_showDeactivated = new QCheckBox(QStringLiteral("Show deactivated"), addRow);
    m_showDeactivated->setFont(style::font({12, 500}));
    addLayout->addWidget(m_name, 1);
    addLayout->addWidget(m_add);
    addLayout->addWidget(m_showDeactivated);
    m_column->addWidget(addRow);
    // In place of a table of bare column heads while nobody is on the roster.
    m_empty = new Label(QStringLiteral("Add your first worker: type their name above and press Enter."),
                        "empty", {}, content);
    m_empty->hide();
    m_column->addWidget(m_empty);
    // The stretch stays the last item of the column; rebuildTable counts on that when it places
    // the table.
    m_column->addStretch(1);
    QScrollArea* scroll = makeScroll(content, this);
    // The page's controls take the Tab and scroll it to themselves; the
    // page around them is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll);

    connect(m_name, &QLineEdit::returnPressed, this, &RosterPage::addWorker);
    connect(m_add, &QPushButton::clicked, this, &RosterPage::addWorker);
    connect(m_showDeactivated, &QCheckBox::toggled, this, &RosterPage::applyVisibility);
}

void RosterPage::addWorker()
{
    // No draft means the text does not give a worker: nothing is emitted and the field keeps what
    // was typed.
    const std::optional<EventDraft> draft = addWorkerDraft(m_name->text().toStdString(), m_clock);
    if (!draft)
        return;
    // The roster stays and the field keeps the keyboard, so that a farm
    // starting from empty takes one name after another, each with Enter.
    m_store.emit({*draft});
    m_name->clear();
    m_name->setFocus(Qt::OtherFocusReason);
}

void RosterPage::refresh(const FarmState& state, const ActualTotalsMap& totals)
{
    const Roster roster = rosterOf(state);
    m_stats[0]->setValue(qstr(readableCount(roster.active.size())));
    m_stats[1]->setValue(qstr(readableHours(grandTotal(totals))));
    m_stats[2]->setValue(qstr(readableCount(roster.deactivated.size())));

    // Ids without a worker behind them are left out, just as rebuildTable skips them. The two
    // lists must follow the same rule, or m_order would differ each time and the table would be
    // rebuilt at every refresh.
    std::vector<std::string> shownOrder;
    for (const std::string& id : state.workerOrder)
        if (state.workers.contains(id))
            shownOrder.push_back(id);
    // Rows are rebuilt only when the roster itself changed; a change of a
    // figure, a flag or a day length updates them in place, so the field or
    // button that caused it survives its own event.
    if (!m_table || shownOrder != m_order)
        rebuildTable(state);
    m_table->setVisible(!shownOrder.empty());
    m_empty->setVisible(shownOrder.empty());
    for (auto& [id, row] : m_rows)
        if (const Worker* worker = state.workers.find(id))
            fillRow(row, *worker, state, totals);
    // Comes last because it reads the archived flags that fillRow has just stored.
    applyVisibility();
}

void RosterPage::rebuildTable(const FarmState& state)
{
    if (m_table) {
        // Hidden at once because deleteLater leaves the old table alive until the event loop runs
        // again; this call may come from a signal of one of its own widgets. Hiding comes before
        // the maps are cleared, since a field that loses the focus by it looks up its row in
        // m_rows.
        m_table->hide();
        m_column->removeWidget(m_table);
        m_table->deleteLater();
    }
    m_rows.clear();
    m_archived.clear();
    m_order.clear();
    const ColumnWidths widths = columnWidths();
    m_table = new Table({{QStringLiteral("Worker"), 0, false},
                         {QStringLiteral("Hours"), widths.hours, true},
                         {QStringLiteral("Days"), widths.days, true},
                         {QStringLiteral("Last worked"), widths.last, true},
                         {QStringLiteral("Day length"), widths.dayLength, true},
                         {QString(), widths.actions, true}});
    // One before the end puts the table above the trailing stretch: with cards, add row, empty
    // line and stretch the count is 4, so it goes in at index 3.
    m_column->insertWidget(m_column->count() - 1, m_table);

    for (const std::string& id : state.workerOrder) {
        const Worker* worker = state.workers.find(id);
        if (!worker)
            continue;
        RowWidgets row;
        auto* who = new QWidget;
        auto* whoLayout = new QHBoxLayout(who);
        whoLayout->setContentsMargins(0, 0, 0, 0);
        whoLayout->setSpacing(8);
        whoLayout->addWidget(new Avatar(workerAvatar(qstr(worker->id), qstr(worker->name)), 22));
        row.name = new Label({}, "td", QStringLiteral("medium"));
        row.name->setElide(true);
        whoLayout->addWidget(row.name);
        row.tag = new Label(QStringLiteral("short day"), "tag");
        whoLayout->addWidget(row.tag);
        whoLayout->addStretch(1);

        row.hours = m_table->textCell({}, HoursColumn);
        row.days = m_table->textCell({}, DaysColumn);
        row.last = m_table->textCell({}, LastColumn, QStringLiteral("muted"));

        auto* length = new QWidget;
        auto* lengthLayout = new QHBoxLayout(length);
        lengthLayout->setContentsMargins(0, 0, 0, 0);
        lengthLayout->setSpacing(0);
        row.dayLength = new DayLengthBox(length);
        row.dayLength->setToolTip(
            QStringLiteral("Override this worker's day length; later thirds sit empty"));
        lengthLayout->addWidget(row.dayLength);
        lengthLayout->addWidget(new Label(QStringLiteral(" h"), "hint", {}, length));

        row.toggle = new Button({}, QStringLiteral("sm"));
        row.row = m_table->addRow({who, row.hours, row.days, row.last, length, row.toggle});
        row.row->setToolTip(QStringLiteral("Open %1").arg(qstr(worker->name)));
        // The row owns the effect. applyVisibility casts a row's effect to this type unchecked, so
        // no other kind may be set here.
        row.row->setGraphicsEffect(new QGraphicsOpacityEffect(row.row));

        // The handlers capture the id and not the worker or the row, as both pointers can be stale
        // by the time a signal arrives.
        const std::string workerId = worker->id;
        connect(row.dayLength, &DayLengthBox::hoursChanged, this,
                [this, workerId](double hours) { m_store.emit({dayHoursDraft(workerId, hours)}); });
        // An emptied field that loses the focus shows the stored day length again.
        connect(row.dayLength, &QAbstractSpinBox::editingFinished, this, [this, workerId] {
            const FarmState& state = m_store.state();
            const auto it = m_rows.find(workerId);
            if (const Worker* w = state.workers.find(workerId); w && it != m_rows.end())
                it->second.dayLength->showValue(dayLengthShown(state, *w, todayKey(m_clock)));
        });
        connect(row.toggle, &QPushButton::clicked, this, [this, workerId] {
            // Takes the worker as stored at the moment of the click, so a second click toggles
            // back from the new flag.
            if (const Worker* w = m_store.state().workers.find(workerId))
                m_store.emit({archiveToggleDraft(*w)});
        });
        m_rows.emplace(workerId, row);
        m_order.push_back(workerId);
    }
    connect(m_table, &Table::rowClicked, this, [this](int index) {
        // The id is copied out because the callback may refresh the page, and a rebuild clears
        // m_order while a reference into it would still be in use.
        if (index >= 0 && std::size_t(index) < m_order.size() && m_onOpen)
            m_onOpen(std::string(m_order[std::size_t(index)]));
    });
}

void RosterPage::fillRow(RowWidgets& row, const Worker& worker, const FarmState& state,
                         const ActualTotalsMap& totals)
{
    row.name->setText(qstr(worker.name));
    row.row->setToolTip(QStringLiteral("Open %1").arg(qstr(worker.name)));
    // The tag follows the budget in force today, so it shows for a worker whose budget carries a
    // day length of its own.
    row.tag->setVisible(budgetInForce(state, &worker, todayKey(m_clock)).dayHours.has_value());
    const ActualTotals* entry = totals.find(worker.id);
    row.hours->setText(entry ? qstr(readableHours(entry->hours)) : dash);
    row.days->setText(entry ? qstr(readableCount(entry->days.size())) : dash);
    row.last->setText(entry && entry->last ? qstr(shortDateLabel(*entry->last, todayKey(m_clock))) : dash);
    // The field being typed into keeps its text.
    if (!row.dayLength->hasFocus())
        row.dayLength->showValue(dayLengthShown(state, worker, todayKey(m_clock)));
    row.toggle->setText(worker.archived ? QStringLiteral("Reactivate") : QStringLiteral("Deactivate"));
    // Read out of the row, each control names its worker.
    row.toggle->setAccessibleName(row.toggle->text() + QLatin1Char(' ') + qstr(worker.name));
    row.dayLength->setAccessibleName(QStringLiteral("Day length of %1").arg(qstr(worker.name)));
    m_archived[worker.id] = worker.archived;
}

void RosterPage::applyVisibility()
{
    const bool showDeactivated = m_showDeactivated->isChecked();
    for (auto& [id, row] : m_rows) {
        const bool archived = m_archived[id];
        // The flag is the one fillRow last stored, which lets the check box refilter without the
        // state. Before the first refresh there are no rows and this does nothing.
        row.row->setVisible(!archived || showDeactivated);
        auto* effect = static_cast<QGraphicsOpacityEffect*>(row.row->graphicsEffect());
        effect->setOpacity(deactivatedOpacity);
        // Switched off, not removed, for active workers, so the row draws at full strength and can
        // be dimmed again later.
        effect->setEnabled(archived);
    }
}

// The pointer is good until the next rebuild, which clears the map it points into.
const RosterPage::RowWidgets* RosterPage::rowOf(const std::string& workerId) const
{
    const auto it = m_rows.find(workerId);
    return it == m_rows.end() ? nullptr : &it->second;
}

std::vector<std::string> RosterPage::shownWorkers() const
{
    std::vector<std::string> shown;
    for (const std::string& id : m_order)
        if (!m_rows.at(id).row->isHidden())
            shown.push_back(id);
    return shown;
}

} // namespace ht
