#pragma once

#include "kit/components.h"
#include "kit/icons.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

namespace ht {

// A table of the shared `table` style drawn as one painted list: hundreds
// of rows cost no widgets, only their geometry. Cells hold text (elided,
// the full text as tooltip), an icon or avatar in front, a tag and a muted
// aside behind, a gauge, or small painted buttons. One geometry struct per
// row serves painting and hit-testing alike. Assistive technology reads it
// as a table (painted_table_accessible.h), each row also as one line.
//
// The table is one Tab stop with a keyboard cursor of its own: Up and Down
// go along a column, Left and Right through the row's cells and each of a
// cell's buttons (empty cells are passed over), Home and End to the row's
// first and last, Ctrl+Home and Ctrl+End to the first and last row; Enter
// or Space presses the button under the cursor or clicks a clickable row.
class PaintedTable final : public QWidget
{
    Q_OBJECT
public:
    struct Column
    {
        Column(QString title = {}, int width = 0, bool numeric = false)
            : title(std::move(title)), width(width), numeric(numeric)
        {
        }
        // A column taking a share of the table's width.
        static Column share(QString title, qreal fraction)
        {
            Column column(std::move(title));
            column.fraction = fraction;
            return column;
        }

        QString title;
        int width = 0;        // fixed width; 0 with no fraction: shares the rest
        qreal fraction = 0;   // share of the table's width
        bool numeric = false; // right-aligned, in figures
    };

    struct CellButton
    {
        QString caption;
        QString variant;               // "sm", "carry", "complete", …
        const char* styleName = "btn"; // "btn" or "disp"
        int id = 0;                    // reported with buttonClicked
    };

    struct Cell
    {
        Cell(QString text = {}, QString variant = {}) : text(std::move(text)), variant(std::move(variant)) {}

        QString text;
        // Words of the `td` look ("bold", "muted", "num"); "text" keeps a
        // numeric column's cell (a date) in the text face.
        QString variant;
        int weight = 0; // overrides the look's weight when set
        std::optional<IconKind> icon;
        QColor iconColour;
        QColor swatch;                    // a small rounded square in front, when valid
        qreal indent = 0;                 // blank space in front of everything else
        std::optional<AvatarLook> avatar; // a worker's badge in front
        int avatarSize = 0;
        QString tag;              // a `tag` behind the text (or alone)
        QString aside;            // small muted text behind the tag
        std::optional<qreal> bar; // a gauge filled to this fraction
        QColor barColour;
        std::vector<CellButton> buttons;
    };

    struct Row
    {
        std::vector<Cell> cells;
        QString tooltip;
        bool clickable = false; // reports rowClicked and shows a pointing hand
        bool dim = false;       // drawn at 50 % opacity
        bool group = false;     // shaded as the head of a group of rows
        QString spanText;       // when set, one muted cell across all columns
    };

    // Where the parts of one row lie, in the table's coordinates.
    struct RowGeometry
    {
        QRectF row;
        std::vector<QRectF> cells;
        std::vector<std::vector<QRectF>> buttons; // per cell
    };

    explicit PaintedTable(std::vector<Column> columns, QWidget* parent = nullptr);

    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return m_rows; }
    const std::vector<Column>& columns() const { return m_columns; }
    int rowCount() const { return int(m_rows.size()); }
    // What a row says when read out: its texts in column order, each figure
    // after its column's title ("Pick, Orchard – Pick, Hours 4").
    QString rowText(int index) const;
    const RowGeometry& rowGeometry(int index) const { return m_geometry.at(std::size_t(index)); }
    // The row under the point, -1 for the head or nothing.
    int rowAt(const QPointF& point) const;
    // The centre of a cell's button, for tests and keyboard-free checks.
    QPoint buttonCentre(int row, int column, int button) const;
    QString toolTipAt(const QPointF& point) const;
    qreal headHeight() const { return m_headHeight; }

    // A place the keyboard's cursor can take in a row: a cell (button -1)
    // or one button of a cell.
    struct Stop
    {
        int column = -1;
        int button = -1;
        bool operator==(const Stop&) const = default;
    };
    // The stops of a row, left to right: a row drawn as one span has its
    // first cell alone.
    std::vector<Stop> stopsOf(int row) const;
    // The keyboard's cursor (row -1: none, as in an empty table).
    int currentRow() const { return m_currentRow; }
    Stop currentStop() const { return m_currentStop; }
    // Moves the cursor (kept within the table) and tells assistive
    // technology while the table has the focus.
    void setCurrent(int row, Stop stop);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void rowClicked(int row);
    void buttonClicked(int row, int buttonId);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Hit
    {
        int row = -1;
        int cell = -1;
        int button = -1;
        bool operator==(const Hit&) const = default;
    };

    void relayout();
    // The stop of the row nearest to a column: the cell itself, its first
    // button, or the closest stop beside it.
    Stop stopNear(int row, int column) const;
    void activateCurrent();
    void showCurrent();
    QRectF stopRect(int row, Stop stop) const;
    std::vector<qreal> columnWidths() const;
    Hit hitAt(const QPointF& point) const;
    void paintRow(QPainter& painter, int index) const;
    void paintCell(QPainter& painter, const Cell& cell, const QRectF& rect, bool numeric, int row,
                   int column) const;
    QRectF textRect(const Cell& cell, const QRectF& rect, bool numeric) const;

    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    std::vector<RowGeometry> m_geometry;
    qreal m_headHeight = 0;
    int m_height = 0;
    Hit m_hover;
    Hit m_press;
    int m_currentRow = -1;
    Stop m_currentStop;
};

} // namespace ht
