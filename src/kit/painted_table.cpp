/*
 * Lays out, paints and drives a whole table inside one widget. relayout() measures rows and
 * columns into m_geometry, which painting, hit testing, tooltips and the focus ring then read, so
 * it has to run after a change of rows or size and before any of them. Mouse and keyboard share
 * one cursor, m_currentRow with m_currentStop, which setCurrent() moves and keeps on a stop that
 * exists. Presses and activation keys end in buttonClicked or rowClicked, whose handlers may call
 * setRows() at once.
 */
#include "kit/painted_table.h"

#include "kit/components.h"
#include "kit/focus_ring.h"
#include "kit/painted_table_accessible.h"
#include "kit/style.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace ht {

namespace {

constexpr qreal padX = 10;
// Counted above and below the content in relayout(): content 20 high makes a row of 38.
constexpr qreal cellPadY = 9;
constexpr qreal headPadY = 6;
constexpr qreal gap = 6;
constexpr qreal buttonGap = 6;
constexpr qreal swatchSize = 10;
constexpr qreal swatchGap = 7;

// The paddings leave out the outline; buttonSize() adds a pixel for it on each side, whether or
// not a border colour is set.
struct ButtonLook
{
    style::Look text;
    QColor background;
    QColor hoverBackground;
    QColor border; // invalid: none
    qreal padX = 0;
    qreal padY = 0;
    qreal radius = 0;
};

// Compares whole words, case included, so "sm" is not found in a variant such as "small".
bool hasWord(const QString& variant, const QString& word)
{
    return variant.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(word);
}

// The painted twin of the `btn sm` and `disp` controls of the style sheet.
ButtonLook buttonLook(const PaintedTable::CellButton& button)
{
    ButtonLook b;
    const std::string variant = button.variant.toStdString();
    b.text = style::look(button.styleName, variant);
    // styleName is a plain character pointer; the string_view makes this compare the characters
    // rather than two addresses. It must therefore not be null.
    if (std::string_view(button.styleName) == "disp") {
        b.padX = 8;
        b.padY = 4;
        b.radius = 6;
        // "complete" wins where a variant carries both words. These two filled looks leave the
        // border invalid, so paintCell() draws them without an outline.
        if (hasWord(button.variant, QStringLiteral("complete")))
            b.background = style::colour("disp-complete");
        else if (hasWord(button.variant, QStringLiteral("carry")))
            b.background = style::colour("disp-carry");
        else {
            b.background = style::colour("white");
            b.border = style::colour("line-strong");
        }
        // A factor of 106 divides the colour's brightness by 1.06, so the hover shade follows
        // whichever background was chosen above.
        b.hoverBackground = b.background.darker(106);
        return b;
    }
    const bool small = hasWord(button.variant, QStringLiteral("sm"));
    b.padX = small ? 9 : 12;
    b.padY = small ? 5 : 7;
    b.radius = small ? 7 : 8;
    if (hasWord(button.variant, QStringLiteral("danger"))) {
        b.background = style::colour("danger-bg");
        b.border = style::colour("danger-border");
        b.hoverBackground = b.background.darker(104);
    } else {
        b.background = style::colour("white");
        b.border = style::colour("line-strong");
        b.hoverBackground = style::colour("btn-hover");
    }
    return b;
}

// The size both drawn and hit. With "sm", a caption 40 wide and 14 high gives 40 + 18 + 2 = 60 by
// 14 + 10 + 2 = 26.
QSizeF buttonSize(const PaintedTable::CellButton& button)
{
    const ButtonLook b = buttonLook(button);
    return {std::ceil(style::textWidth(button.caption, b.text.text) + 2 * b.padX + 2),
            std::ceil(style::lineHeight(b.text.text) + 2 * b.padY + 2)};
}

// The one source of a cell's text style: measuring, eliding and drawing all go through it, so a
// width computed in textRect() fits what paintCell() draws.
style::Look cellLook(const PaintedTable::Cell& cell, bool numeric)
{
    QString variant = cell.variant;
    // An empty variant becomes " num" here; the trim below takes the leading blank off again.
    if (numeric && !hasWord(variant, QStringLiteral("num")) && !hasWord(variant, QStringLiteral("text")))
        variant += QStringLiteral(" num");
    style::Look look = style::look("td", variant.trimmed().toStdString());
    if (cell.weight > 0)
        look.text.weight = cell.weight;
    return look;
}

qreal iconSize(IconKind kind)
{
    return kind == IconKind::Task ? 13 : 15;
}

// textRect() reserves this width and paintCell() draws the box with it, so the two have to agree.
qreal tagWidth(const QString& tag)
{
    const style::Look look = style::look("tag");
    return std::ceil(style::textWidth(tag, look.text) + look.padding.left() + look.padding.right());
}

style::Look asideLook()
{
    return style::look("hint");
}

// The tallest of text line, avatar, icon and buttons sets the height. Tag, aside, swatch and gauge
// do not count, so they never make a row taller.
qreal contentHeight(const PaintedTable::Cell& cell, bool numeric)
{
    qreal h = style::lineHeight(cellLook(cell, numeric).text);
    if (cell.avatar)
        h = std::max<qreal>(h, cell.avatarSize);
    if (cell.icon)
        h = std::max(h, iconSize(*cell.icon));
    for (const PaintedTable::CellButton& button : cell.buttons)
        h = std::max(h, buttonSize(button).height());
    return h;
}

} // namespace

PaintedTable::PaintedTable(std::vector<Column> columns, QWidget* parent)
    : QWidget(parent), m_columns(std::move(columns))
{
    installPaintedTableAccessible();
    // Without tracking, move events come only while a button is held, and neither the hover shade
    // nor the pointing hand would follow the mouse.
    setMouseTracking(true);
    // The height is not the layout's to choose: relayout() fixes it to the sum of head and rows.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // One stop of the Tab chain; the cursor inside is ringed by the table.
    setFocusPolicy(Qt::StrongFocus);
    setProperty("paintsFocus", true);
    if (FocusRing* ring = FocusRing::instance())
        connect(ring, &FocusRing::changed, this, qOverload<>(&QWidget::update));
    // Gives a table without rows the height of its head from the start.
    relayout();
}

// Replaces the rows as a whole. The geometry has to be rebuilt before the cursor is set, because
// setCurrent() may scroll to a row by its rectangle.
void PaintedTable::setRows(std::vector<Row> rows)
{
    m_rows = std::move(rows);
    // Both hold indexes into the old rows. With the press forgotten, a button held down across the
    // change does not click whatever row now lies under the mouse.
    m_hover = {};
    m_press = {};
    relayout();
    // The cursor stays where it was as far as the new rows allow, and a
    // focused table reads out what now lies under it (a button renamed by
    // its own press, the rows of the area a click went down to).
    const int rowBefore = m_currentRow;
    const Stop stopBefore = m_currentStop;
    // A cursor on row 8 lands on row 3 when only four rows are left; a table that had none (-1)
    // starts at row 0. setCurrent() announces a move itself, so the test below covers just the
    // cursor that stayed put.
    setCurrent(std::max(m_currentRow, 0), m_currentStop);
    if (hasFocus() && m_currentRow >= 0 && m_currentRow == rowBefore && m_currentStop == stopBefore)
        paintedTableCurrentChanged(this);
}

// A cell with buttons gives a stop for each button and none for itself. Text, nothing, then two
// buttons yields {0,-1}, {2,0}, {2,1}. A cell with just an icon, avatar or gauge is passed over.
std::vector<PaintedTable::Stop> PaintedTable::stopsOf(int row) const
{
    std::vector<Stop> stops;
    if (row < 0 || row >= rowCount())
        return stops;
    const Row& r = m_rows[std::size_t(row)];
    if (!r.spanText.isEmpty())
        return {Stop{0, -1}};
    // A row may hold fewer or more cells than there are columns; cells past the last column are
    // ignored here as in layout and painting.
    for (std::size_t c = 0; c < r.cells.size() && c < m_columns.size(); ++c) {
        const Cell& cell = r.cells[c];
        for (std::size_t b = 0; b < cell.buttons.size(); ++b)
            stops.push_back({int(c), int(b)});
        if (cell.buttons.empty() && !(cell.text.isEmpty() && cell.tag.isEmpty() && cell.aside.isEmpty()))
            stops.push_back({int(c), -1});
    }
    // A row of empty cells still has a place for the cursor.
    if (stops.empty() && !m_columns.empty())
        stops.push_back({0, -1});
    return stops;
}

PaintedTable::Stop PaintedTable::stopNear(int row, int column) const
{
    const std::vector<Stop> stops = stopsOf(row);
    if (stops.empty())
        return {};
    Stop best = stops.front();
    for (const Stop& stop : stops) {
        // The strict comparison keeps the earlier stop on a tie: with stops in columns 0 and 2,
        // column 1 leads to 0. For the same reason a cell of buttons answers with its first one.
        if (std::abs(stop.column - column) < std::abs(best.column - column))
            best = stop;
    }
    return best;
}

// Accepts any row and stop and settles on the nearest valid ones. activateCurrent() and stopRect()
// index straight into the rows and geometry and rely on that.
void PaintedTable::setCurrent(int row, Stop stop)
{
    // An empty table has no cursor, and the clamp below needs at least one row for its bounds to
    // be in order.
    if (rowCount() == 0) {
        m_currentRow = -1;
        m_currentStop = {};
        return;
    }
    row = std::clamp(row, 0, rowCount() - 1);
    const std::vector<Stop> stops = stopsOf(row);
    if (std::find(stops.begin(), stops.end(), stop) == stops.end())
        stop = stopNear(row, stop.column);
    // An unchanged cursor causes no repaint, scrolling or announcement.
    if (row == m_currentRow && stop == m_currentStop)
        return;
    m_currentRow = row;
    m_currentStop = stop;
    update();
    // A table without the focus moves its cursor silently, so refreshing its rows does not scroll
    // the page under the user.
    if (hasFocus()) {
        showCurrent();
        paintedTableCurrentChanged(this);
    }
}

// Gives a null rectangle when there is no cursor. The stop is expected to come from stopsOf(),
// since its column and button are not checked against the upper bounds.
QRectF PaintedTable::stopRect(int row, Stop stop) const
{
    if (row < 0 || row >= rowCount() || stop.column < 0)
        return {};
    const RowGeometry& g = m_geometry[std::size_t(row)];
    if (!m_rows[std::size_t(row)].spanText.isEmpty())
        return g.row;
    if (stop.button >= 0)
        return g.buttons[std::size_t(stop.column)][std::size_t(stop.button)];
    return g.cells[std::size_t(stop.column)];
}

void PaintedTable::showCurrent()
{
    // A table taller than its scroll area brings the cursor's row into view.
    const QRectF rect = stopRect(m_currentRow, m_currentStop);
    if (rect.isNull())
        return;
    // Climbs to the nearest scroll area whose content holds this table; areas further out are left
    // as they are.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* scroll = qobject_cast<QScrollArea*>(w);
        if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(this))
            continue;
        const QRect row = m_geometry[std::size_t(m_currentRow)].row.toAlignedRect();
        const QPoint centre = mapTo(scroll->widget(), row.center());
        // The margin is counted from the row's centre: a row 38 high asks for 19 + 8 = 27 on
        // either side, which shows the whole row with 8 pixels to spare.
        scroll->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + 8);
        return;
    }
}

// A button under the cursor takes precedence over its row, so a clickable row is not clicked as
// well. Nothing is read from the row after the signal, as a handler may have replaced it.
void PaintedTable::activateCurrent()
{
    if (m_currentRow < 0)
        return;
    const Row& row = m_rows[std::size_t(m_currentRow)];
    if (m_currentStop.button >= 0) {
        const int id =
            row.cells[std::size_t(m_currentStop.column)].buttons[std::size_t(m_currentStop.button)].id;
        Q_EMIT buttonClicked(m_currentRow, id);
    } else if (row.clickable) {
        Q_EMIT rowClicked(m_currentRow);
    }
}

void PaintedTable::keyPressEvent(QKeyEvent* event)
{
    // Keys of the number pad carry a modifier of their own, which must not make them count as
    // modified keys.
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = held == Qt::ControlModifier;
    if (m_currentRow < 0 || (held != Qt::NoModifier && !ctrl)) {
        // The base class leaves the event ignored, so it travels on to the parent widget.
        QWidget::keyPressEvent(event);
        return;
    }
    const std::vector<Stop> stops = stopsOf(m_currentRow);
    const auto at = std::find(stops.begin(), stops.end(), m_currentStop);
    const int index = at == stops.end() ? 0 : int(at - stops.begin());
    const int key = event->key();
    if (ctrl && (key == Qt::Key_Home || key == Qt::Key_End)) {
        // The stop is kept where the target row has it too; otherwise setCurrent() picks the one
        // nearest to its column.
        setCurrent(key == Qt::Key_Home ? 0 : rowCount() - 1, m_currentStop);
    } else if (ctrl) {
        QWidget::keyPressEvent(event);
        return;
    } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // At the first or last row the key does nothing but is still accepted below, so it does
        // not go on to scroll the area around the table.
        const int to = m_currentRow + (key == Qt::Key_Up ? -1 : 1);
        if (to >= 0 && to < rowCount()) {
            // Along the column: the same button of a cell of buttons, or the
            // stop nearest to the column.
            const std::vector<Stop> there = stopsOf(to);
            setCurrent(to, std::find(there.begin(), there.end(), m_currentStop) != there.end()
                               ? m_currentStop
                               : stopNear(to, m_currentStop.column));
        }
    } else if (const std::optional<int> to = listStep(key, index, int(stops.size()), Qt::Horizontal)) {
        // The step is an index into the stops of this row, so a move across never changes the row.
        setCurrent(m_currentRow, stops[std::size_t(*to)]);
    } else if (isActivationKey(key)) {
        activateCurrent();
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    // Reached by handled keys alone; the others have returned above.
    FocusRing::keyboardUsed();
    event->accept();
}

void PaintedTable::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (m_currentRow < 0 && rowCount() > 0)
        setCurrent(0, stopsOf(0).front());
    // A click places the cursor where it lands (the press follows).
    if (event->reason() != Qt::MouseFocusReason)
        showCurrent();
    // After the focus event of the table itself, which the toolkit sends
    // once this returns: the cell comes second and is where the reader stays.
    QMetaObject::invokeMethod(
        this, [this] { paintedTableCurrentChanged(this); }, Qt::QueuedConnection);
    update();
}

void PaintedTable::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // Takes the ring away, since paintEvent() draws it only while the focus is here.
    update();
}

// Reads the row in column order; an index out of range throws through at().
QString PaintedTable::rowText(int index) const
{
    const Row& row = m_rows.at(std::size_t(index));
    if (!row.spanText.isEmpty())
        return row.spanText;
    QStringList parts;
    for (std::size_t c = 0; c < row.cells.size() && c < m_columns.size(); ++c) {
        const Cell& cell = row.cells[c];
        QStringList words;
        for (const QString& text : {cell.text, cell.tag, cell.aside})
            if (!text.isEmpty())
                words << text;
        for (const CellButton& button : cell.buttons)
            words << button.caption;
        if (words.isEmpty())
            continue;
        // The first column names the row; the others need their title.
        if (c > 0 && !m_columns[c].title.isEmpty())
            words.front().prepend(m_columns[c].title + QLatin1Char(' '));
        // Appends the words one by one: under the title "Hours", text "4" with tag "late" reads
        // "Hours 4, late".
        parts << words;
    }
    return parts.join(QStringLiteral(", "));
}

// Fixed widths come first, then fractions, and the rest is split evenly. At 600 wide, a column of
// 100 and one of 0.25 (150) leave 350, so two open columns get 175 each. Rounding down keeps whole
// pixels and can leave a few unused at the right.
std::vector<qreal> PaintedTable::columnWidths() const
{
    const qreal total = width();
    std::vector<qreal> widths(m_columns.size(), 0);
    qreal used = 0;
    int stretch = 0;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].width > 0)
            widths[i] = m_columns[i].width;
        else if (m_columns[i].fraction > 0)
            widths[i] = std::floor(total * m_columns[i].fraction);
        else
            ++stretch;
        used += widths[i];
    }
    // Once fixed and fractional columns fill the table, the open ones shrink to nothing instead of
    // turning negative.
    const qreal rest = std::max<qreal>(0, total - used);
    // The same test that counted the open columns, so the division is not reached with a count of
    // zero.
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].width <= 0 && m_columns[i].fraction <= 0)
            widths[i] = std::floor(rest / stretch);
    return widths;
}

// Row heights do not depend on the width, so fixing the height during a resize settles at once
// instead of causing further layouts.
void PaintedTable::relayout()
{
    // Heights as the widget tables have them: whole-pixel lines between the
    // paddings, the rule drawn over the last pixel rather than below it.
    m_headHeight = std::ceil(style::lineHeight(style::look("th").text)) + 2 * headPadY;
    const std::vector<qreal> widths = columnWidths();
    // Starts from blank entries; the button rectangles are appended below and would pile up on old
    // ones.
    m_geometry.assign(m_rows.size(), {});
    qreal y = m_headHeight;
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const Row& row = m_rows[r];
        RowGeometry& g = m_geometry[r];
        // One line of text is the least height, which also serves rows without cells and rows
        // drawn as one span.
        qreal content = style::lineHeight(style::look("td").text);
        if (row.spanText.isEmpty())
            for (std::size_t c = 0; c < row.cells.size() && c < m_columns.size(); ++c)
                content = std::max(content, contentHeight(row.cells[c], m_columns[c].numeric));
        // Content of 19.2 rounds up to 20 and gives a row of 38.
        const qreal h = std::ceil(content) + 2 * cellPadY;
        g.row = QRectF(0, y, width(), h);
        qreal x = 0;
        // Sized by the columns rather than the row's cells, so that a short row still has a
        // rectangle for its cursor at column 0.
        g.cells.resize(m_columns.size());
        g.buttons.resize(m_columns.size());
        for (std::size_t c = 0; c < m_columns.size(); ++c) {
            g.cells[c] = QRectF(x, y, widths[c], h);
            x += widths[c];
            if (c >= row.cells.size())
                continue;
            const QRectF inner = g.cells[c].adjusted(padX, cellPadY, -padX, -cellPadY);
            // Buttons run from the left padding: in a cell at 200, widths of 60 and 50 start at
            // 210 and 276.
            qreal bx = inner.left();
            for (const CellButton& button : row.cells[c].buttons) {
                const QSizeF size = buttonSize(button);
                g.buttons[c].push_back(
                    QRectF(bx, inner.center().y() - size.height() / 2, size.width(), size.height()));
                bx += size.width() + buttonGap;
            }
        }
        y += h;
    }
    m_height = int(std::ceil(y));
    setFixedHeight(m_height);
    updateGeometry();
    update();
}

QSize PaintedTable::sizeHint() const
{
    return {400, m_height};
}

QSize PaintedTable::minimumSizeHint() const
{
    return {200, m_height};
}

void PaintedTable::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Rows lie in order without gaps, which the binary search needs. A shared edge belongs to the
// lower row: with a head of 28 and rows of 38, y = 66 is row 1.
int PaintedTable::rowAt(const QPointF& point) const
{
    if (point.x() < 0 || point.x() >= width())
        return -1;
    const auto it = std::upper_bound(m_geometry.begin(), m_geometry.end(), point.y(),
                                     [](qreal y, const RowGeometry& g) { return y < g.row.bottom(); });
    // A point in the head finds row 0, the first to end below it, and is turned away because it
    // lies above that row's top.
    if (it == m_geometry.end() || point.y() < it->row.top())
        return -1;
    return int(it - m_geometry.begin());
}

// A row drawn as one span reports no cell. On the edge shared by two cells both contain the point,
// and the later column is kept.
PaintedTable::Hit PaintedTable::hitAt(const QPointF& point) const
{
    Hit hit;
    hit.row = rowAt(point);
    if (hit.row < 0)
        return hit;
    const RowGeometry& g = m_geometry[std::size_t(hit.row)];
    if (!m_rows[std::size_t(hit.row)].spanText.isEmpty())
        return hit;
    for (std::size_t c = 0; c < g.cells.size(); ++c) {
        if (!g.cells[c].contains(point))
            continue;
        hit.cell = int(c);
        for (std::size_t b = 0; b < g.buttons[c].size(); ++b)
            if (g.buttons[c][b].contains(point))
                hit.button = int(b);
    }
    return hit;
}

// Out of range indexes throw through at() here, unlike in the painting code.
QPoint PaintedTable::buttonCentre(int row, int column, int button) const
{
    return m_geometry.at(std::size_t(row))
        .buttons.at(std::size_t(column))
        .at(std::size_t(button))
        .center()
        .toPoint();
}

// The offsets repeat the steps paintCell() takes for swatch, avatar and icon; a change to one has
// to be made in the other.
QRectF PaintedTable::textRect(const Cell& cell, const QRectF& rect, bool numeric) const
{
    QRectF inner = rect.adjusted(padX + cell.indent, 0, -padX, 0);
    if (cell.swatch.isValid())
        inner.setLeft(inner.left() + swatchSize + swatchGap);
    if (cell.avatar)
        inner.setLeft(inner.left() + cell.avatarSize + 8);
    if (cell.icon)
        inner.setLeft(inner.left() + iconSize(*cell.icon) + gap);
    // The aside (a path, a count) takes what the text and its tag leave and
    // is cut first, so a name never shortens beside it.
    qreal trailing = 0;
    if (!cell.tag.isEmpty() && !cell.text.isEmpty())
        trailing += tagWidth(cell.tag) + gap;
    const qreal wanted = std::ceil(style::textWidth(cell.text, cellLook(cell, numeric).text));
    const qreal room = std::max<qreal>(0, inner.width() - trailing);
    // Figures are aligned to the cell's right edge, so they need the full width, not a box cut to
    // the text.
    if (numeric)
        return inner;
    // With 200 inside and a tag of 40, the room is 154: a text of 180 is cut to that, while one of
    // 90 keeps 90 and has its tag right behind it.
    return QRectF(inner.left(), inner.top(), std::min(wanted, room), inner.height());
}

// A text that does not fit takes precedence over the row's own tooltip; over a button or a text
// shown in full the row's is used.
QString PaintedTable::toolTipAt(const QPointF& point) const
{
    const Hit hit = hitAt(point);
    if (hit.row < 0)
        return {};
    const Row& row = m_rows[std::size_t(hit.row)];
    if (hit.cell >= 0 && hit.button < 0 && hit.cell < int(row.cells.size())) {
        const Cell& cell = row.cells[std::size_t(hit.cell)];
        const bool numeric = m_columns[std::size_t(hit.cell)].numeric;
        const QRectF text =
            textRect(cell, m_geometry[std::size_t(hit.row)].cells[std::size_t(hit.cell)], numeric);
        // Half a pixel of slack keeps rounding from passing for a cut text.
        if (!cell.text.isEmpty() &&
            style::textWidth(cell.text, cellLook(cell, numeric).text) > text.width() + 0.5)
            return cell.text;
    }
    return row.tooltip;
}

bool PaintedTable::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty()) {
            // Takes down a tip still showing from another part of the table.
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void PaintedTable::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Kept for the release, which counts as a click only on the same spot.
    m_press = hitAt(event->position());
    // The cursor goes where the press lands, unringed until the next key.
    if (m_press.row >= 0) {
        // A span row reports cell -1 and becomes its single stop {0, -1}. A press between two
        // buttons matches no stop and goes to the first button of that cell.
        const Stop pressed{std::max(m_press.cell, 0), m_press.button};
        const std::vector<Stop> stops = stopsOf(m_press.row);
        setCurrent(m_press.row, std::find(stops.begin(), stops.end(), pressed) != stops.end()
                                    ? pressed
                                    : stopNear(m_press.row, pressed.column));
    }
    event->accept();
}

void PaintedTable::mouseMoveEvent(QMouseEvent* event)
{
    const Hit hit = hitAt(event->position());
    // Moves within the same cell or button need no repaint.
    if (hit == m_hover)
        return;
    m_hover = hit;
    const bool pointing = hit.row >= 0 && (hit.button >= 0 || m_rows[std::size_t(hit.row)].clickable);
    setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void PaintedTable::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const Hit hit = hitAt(event->position());
    const Hit pressed = m_press;
    // Cleared before any signal goes out, so one press leads to one click at most.
    m_press = {};
    // Press and release must agree on row, cell and button: sliding from one button to the next
    // clicks neither. The row test comes first because two misses would also be equal.
    if (hit.row < 0 || hit.row != pressed.row || hit.cell != pressed.cell || hit.button != pressed.button)
        return;
    // A handler may replace the rows at once: take what is needed first.
    if (hit.button >= 0) {
        const int id =
            m_rows[std::size_t(hit.row)].cells[std::size_t(hit.cell)].buttons[std::size_t(hit.button)].id;
        Q_EMIT buttonClicked(hit.row, id);
    } else if (m_rows[std::size_t(hit.row)].clickable) {
        Q_EMIT rowClicked(hit.row);
    }
}

void PaintedTable::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // No move event follows once the mouse is outside, so the last row would otherwise stay
    // shaded.
    m_hover = {};
    update();
}

void PaintedTable::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The same widths relayout() used, so titles stand over their cells.
    const std::vector<qreal> widths = columnWidths();
    const style::Look th = style::look("th");
    qreal x = 0;
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        const QRectF cell(x + padX, 0, std::max<qreal>(0, widths[c] - 2 * padX), m_headHeight);
        style::drawText(painter, cell,
                        (m_columns[c].numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                        m_columns[c].title, th.text, th.colour);
        x += widths[c];
    }
    painter.fillRect(QRectF(0, m_headHeight - 1, width(), 1), style::colour("line"));

    // Only the rows in the exposed part: a long table inside a scroll area
    // repaints a screenful.
    const QRectF exposed(event->rect());
    const auto first = std::upper_bound(m_geometry.begin(), m_geometry.end(), exposed.top(),
                                        [](qreal y, const RowGeometry& g) { return y < g.row.bottom(); });
    // With a head of 28 and rows of 38, an exposed part from 100 to 170 paints rows 1 to 3, which
    // start at 66, 104 and 142.
    for (auto it = first; it != m_geometry.end() && it->row.top() <= exposed.bottom(); ++it)
        paintRow(painter, int(it - m_geometry.begin()));

    if (m_currentRow >= 0 && FocusRing::showsKeyboardFocus(this)) {
        // The keyboard's cell or button, ringed like a focused control.
        const QRectF ring = stopRect(m_currentRow, m_currentStop);
        const bool button = m_currentStop.button >= 0;
        painter.setPen(QPen(style::colour("focus"), 2));
        painter.setBrush(Qt::NoBrush);
        // Drawn after the rows so that they do not cover it. A button is ringed from outside; a
        // cell from inside, with one pixel more at the bottom to stay clear of the row's rule.
        painter.drawRoundedRect(button ? ring.adjusted(-2, -2, 2, 2) : ring.adjusted(1, 1, -1, -2), 6, 6);
    }
}

void PaintedTable::paintRow(QPainter& painter, int index) const
{
    const Row& row = m_rows[std::size_t(index)];
    const RowGeometry& g = m_geometry[std::size_t(index)];
    // A group head keeps the shade a hovered row takes.
    if (m_hover.row == index || row.group)
        painter.fillRect(g.row, style::colour("row-hover"));
    // Comes after the shade, which would otherwise paint over it.
    painter.fillRect(QRectF(0, g.row.bottom() - 1, width(), 1), style::colour("row-rule"));
    if (!row.spanText.isEmpty()) {
        const style::Look look = style::look("td", "muted");
        style::drawText(painter, g.row.adjusted(padX, 0, -padX, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        row.spanText, look.text, look.colour);
        return;
    }
    // Opacity is set for the cells alone and must not carry over to the next row; shade and rule
    // keep their full strength.
    painter.save();
    if (row.dim)
        painter.setOpacity(0.5);
    for (std::size_t c = 0; c < row.cells.size() && c < m_columns.size(); ++c)
        paintCell(painter, row.cells[c], g.cells[c], m_columns[c].numeric, index, int(c));
    painter.restore();
}

void PaintedTable::paintCell(QPainter& painter, const Cell& cell, const QRectF& rect, bool numeric, int row,
                             int column) const
{
    const qreal cy = rect.center().y();
    // The running left edge: whatever is drawn in front moves it along for the next part.
    qreal x = rect.left() + padX + cell.indent;
    if (cell.swatch.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(cell.swatch);
        painter.drawRoundedRect(QRectF(x, cy - swatchSize / 2, swatchSize, swatchSize), 3, 3);
        x += swatchSize + swatchGap;
    }
    if (cell.avatar) {
        const qreal s = cell.avatarSize;
        paintAvatar(painter, QRectF(x, cy - s / 2, s, s), *cell.avatar);
        x += s + 8;
    }
    if (cell.icon) {
        const qreal s = iconSize(*cell.icon);
        paintIcon(painter, QRectF(x, cy - s / 2, s, s), *cell.icon, cell.iconColour);
        x += s + gap;
    }
    if (cell.bar) {
        // The gauge spans the cell between its paddings whatever stands in front, and is drawn
        // before the text so that the text lies on top.
        const QRectF track(rect.left() + padX, cy - 3.5, rect.width() - 2 * padX, 7);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style::colour("bar-track"));
        painter.drawRoundedRect(track, 4, 4);
        // A value of 1.2 fills the track and no more; 0.25 of a track 160 wide fills 40. Zero or
        // less draws the track alone.
        const qreal fraction = std::clamp<qreal>(*cell.bar, 0, 1);
        if (fraction > 0) {
            painter.setBrush(cell.barColour);
            painter.drawRoundedRect(
                QRectF(track.left(), track.top(), track.width() * fraction, track.height()), 4, 4);
        }
    }

    const style::Look look = cellLook(cell, numeric);
    const QRectF text = textRect(cell, rect, numeric);
    if (!cell.text.isEmpty())
        style::drawText(painter, text, (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                        cell.text, look.text, look.colour);
    // Without a text the tag, or else the aside, takes its place.
    x = cell.text.isEmpty() ? x : text.right() + gap;
    if (!cell.tag.isEmpty()) {
        const style::Look tag = style::look("tag");
        const qreal h = std::ceil(style::lineHeight(tag.text) + tag.padding.top() + tag.padding.bottom());
        const QRectF box(x, cy - h / 2, tagWidth(cell.tag), h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tag.background);
        painter.drawRoundedRect(box, tag.radius, tag.radius);
        style::drawText(painter, box, Qt::AlignCenter, cell.tag, tag.text, tag.colour);
        x = box.right() + gap;
    }
    // The aside gets what is left up to the right padding, down to a width of zero.
    if (!cell.aside.isEmpty()) {
        const style::Look aside = asideLook();
        style::drawText(painter,
                        QRectF(x, rect.top(), std::max<qreal>(0, rect.right() - padX - x), rect.height()),
                        Qt::AlignLeft | Qt::AlignVCenter, cell.aside, aside.text, aside.colour);
    }

    const RowGeometry& g = m_geometry[std::size_t(row)];
    for (std::size_t b = 0; b < cell.buttons.size(); ++b) {
        const CellButton& button = cell.buttons[b];
        const ButtonLook bl = buttonLook(button);
        // The rectangle from relayout(), the same one hitAt() tests, so the button reacts exactly
        // where it is seen.
        const QRectF box = g.buttons[std::size_t(column)][b];
        const bool hovered = m_hover.row == row && m_hover.cell == column && m_hover.button == int(b);
        painter.setPen(bl.border.isValid() ? QPen(bl.border, 1) : Qt::NoPen);
        painter.setBrush(hovered ? bl.hoverBackground : bl.background);
        // A one-pixel pen is centred on its path, so drawing half a pixel in keeps the outline
        // inside the box: 60 wide, it runs from 0.5 to 59.5.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), bl.radius, bl.radius);
        style::drawText(painter, box, Qt::AlignCenter, button.caption, bl.text.text, bl.text.colour);
    }
}

} // namespace ht
