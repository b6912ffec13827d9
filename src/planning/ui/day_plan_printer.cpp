/*
 * Turns a day plan into a printed sheet: a title, a line of column heads and a ruled row for each
 * worker, spread over as many pages as needed. Printing and PDF export both go through
 * paintDayPlan, which measures the rows with Sheet, deals them out to pages and only then starts
 * to paint. Measuring and drawing share the same fonts, widths and padding, and paging is right
 * only while they agree. DayPlanActions builds the plan from the store, asks through its
 * replaceable dialogs where it should go, and warns when the result is a page count of 0 or an
 * error text.
 */
#include "planning/ui/day_plan_printer.h"

#include "kit/components.h"
#include "kit/file_places.h"
#include "kit/key_text.h"
#include "kit/style.h"
#include "planning/day_plan.h"
#include "state/store.h"
#include "state/ui/store_provider.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QShortcut>
#include <QTextEdit>

#include <algorithm>
#include <array>
#include <vector>

namespace ht {

namespace {

// Takes the plan's text as UTF-8, which is what fromStdString decodes.
QString qstr(const std::string& text)
{
    return QString::fromStdString(text);
}

// Shared by the PDF and the printer setup, so that both start from the same text area and break
// rows alike on the same paper.
constexpr qreal marginMm = 15;

// Text fields and drop-downs keep their keys, as everywhere on the board.
bool isTextInput(const QObject* object)
{
    return qobject_cast<const QLineEdit*>(object) || qobject_cast<const QComboBox*>(object) ||
           qobject_cast<const QAbstractSpinBox*>(object) || qobject_cast<const QTextEdit*>(object) ||
           qobject_cast<const QPlainTextEdit*>(object);
}

// Sizes are in points so the sheet reads the same at any resolution.
QFont planFont(style::Face face, int weight, qreal points)
{
    QFont font(style::family(face));
    font.setWeight(QFont::Weight(weight));
    font.setPointSizeF(points);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Para keeps pointers to these fonts, so the object that holds them has to stay in place while
// laid-out rows are in use.
struct Fonts
{
    QFont title = planFont(style::Face::Sans, 700, 15);
    QFont line = planFont(style::Face::Sans, 400, 9);
    QFont head = planFont(style::Face::Sans, 600, 8);
    QFont name = planFont(style::Face::Sans, 600, 10);
    QFont task = planFont(style::Face::Sans, 500, 9.5);
    QFont small = planFont(style::Face::Sans, 400, 8);
    QFont figure = planFont(style::Face::Mono, 500, 9.5);
};

// One run of wrapped text in a cell. The gap is added above it in both measure and drawRow, also
// when it is the first paragraph of the cell.
struct Para
{
    QString text;
    const QFont* font = nullptr;
    qreal gapBefore = 0; // device pixels
};

// A box over one or more columns, with its paragraphs stacked from the top. x and w are the outer
// edges; the text gets w less the padding on both sides.
struct Cell
{
    qreal x = 0;
    qreal w = 0;
    std::vector<Para> paras;
    Qt::Alignment align = Qt::AlignLeft;
};

// The height is settled by measure before painting starts; paging and the rule under the row both
// rely on it.
struct LaidRow
{
    std::vector<Cell> cells;
    qreal height = 0;
};

// The sheet's geometry in device pixels: columns, paddings and the heights
// that paging needs, measured against the device's own resolution.
class Sheet
{
public:
    // Keeps references to the device and the plan, so both must outlive the sheet. Columns come
    // from the printable width: 180 mm (A4 with 15 mm margins) gives the worker 22 %, 39.6 mm, the
    // planned hours 20 mm and each third (180 - 39.6 - 20) / 3, about 40.1 mm. Below roughly 155
    // mm the worker column stops shrinking at 34 mm, and the thirds never go below zero.
    Sheet(QPaintDevice& device, const DayPlan& plan) : m_device(device), m_plan(plan)
    {
        m_mm = device.logicalDpiY() / 25.4;
        m_width = device.width();
        m_height = device.height();
        m_pad = 1.6 * m_mm;
        const qreal planned = 20 * m_mm;
        const qreal worker = std::max(34 * m_mm, m_width * 0.22);
        const qreal third = std::max(0.0, (m_width - worker - planned) / 3);
        m_columns = {0, worker, worker + third, worker + 2 * third, worker + 3 * third, m_width};
    }

    qreal mm() const { return m_mm; }
    qreal width() const { return m_width; }
    qreal height() const { return m_height; }
    const Fonts& fonts() const { return m_fonts; }

    // Measures against the target device, so the figure is in the pixels that are later painted.
    // Empty text still takes one line, which keeps a row's height steady when a field is blank.
    // The width is held to at least 1, and the 1e9 height leaves wrapped text unbounded.
    qreal textHeight(const QFont& font, const QString& text, qreal width) const
    {
        const QFontMetricsF metrics(font, &m_device);
        if (text.isEmpty())
            return metrics.height();
        return metrics.boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e9), Qt::TextWordWrap, text).height();
    }

    // Both columns are inclusive: cell(1, 3) runs from the left edge of the first third to the
    // right edge of the last. lastColumn may be 4 at most, as the edge after it is read too.
    Cell cell(int firstColumn, int lastColumn, Qt::Alignment align = Qt::AlignLeft) const
    {
        Cell c;
        c.x = m_columns[firstColumn];
        c.w = m_columns[lastColumn + 1] - m_columns[firstColumn];
        c.align = align;
        return c;
    }

    // The tallest cell sets the row's height, and padding is added above and below. A cell without
    // paragraphs counts as zero, so it never stretches the row.
    LaidRow measure(std::vector<Cell> cells) const
    {
        LaidRow row;
        qreal tallest = 0;
        for (const Cell& c : cells) {
            qreal h = 0;
            for (const Para& p : c.paras)
                h += p.gapBefore + textHeight(*p.font, p.text, c.w - 2 * m_pad);
            tallest = std::max(tallest, h);
        }
        row.cells = std::move(cells);
        row.height = tallest + 2 * m_pad;
        return row;
    }

    LaidRow headRow() const
    {
        std::vector<Cell> cells;
        Cell worker = cell(0, 0);
        worker.paras.push_back({QStringLiteral("Worker"), &m_fonts.head});
        cells.push_back(worker);
        for (int t = 0; t < 3; ++t) {
            Cell c = cell(t + 1, t + 1);
            c.paras.push_back({qstr(m_plan.thirdHeads[t]), &m_fonts.head});
            cells.push_back(c);
        }
        Cell planned = cell(4, 4, Qt::AlignRight);
        planned.paras.push_back({QStringLiteral("Planned"), &m_fonts.head});
        cells.push_back(planned);
        return measure(std::move(cells));
    }

    // Column 0 holds the worker, 1 to 3 the thirds of the day and 4 the planned hours.
    LaidRow lineRow(const DayPlanLine& line) const
    {
        std::vector<Cell> cells;
        Cell worker = cell(0, 0);
        worker.paras.push_back({qstr(line.name), &m_fonts.name});
        worker.paras.push_back({qstr(line.attendance), &m_fonts.small, 0.4 * m_mm});
        cells.push_back(worker);
        // An absence has one text across all three thirds instead of a cell for each.
        if (line.absent) {
            Cell out = cell(1, 3);
            out.paras.push_back({qstr(line.absentText), &m_fonts.task});
            cells.push_back(out);
        } else {
            for (int t = 0; t < 3; ++t) {
                const DayPlanThird& third = line.thirds[t];
                Cell c = cell(t + 1, t + 1);
                for (const DayPlanTask& task : third.tasks) {
                    // The gap is worked out before the paragraph is added, so the first task sits
                    // at the top of the cell and later ones stand 1.4 mm below the text before
                    // them.
                    c.paras.push_back({qstr(task.name), &m_fonts.task, c.paras.empty() ? 0 : 1.4 * m_mm});
                    if (!task.path.empty())
                        c.paras.push_back({qstr(task.path), &m_fonts.small, 0.2 * m_mm});
                }
                // A dash marks hours with no task to name; a third without hours, tasks or note
                // stays blank.
                if (third.tasks.empty() && third.hours > 0)
                    c.paras.push_back({QStringLiteral("—"), &m_fonts.task});
                if (!third.note.empty())
                    c.paras.push_back({qstr(third.note), &m_fonts.small, c.paras.empty() ? 0 : 0.6 * m_mm});
                cells.push_back(c);
            }
        }
        Cell planned = cell(4, 4, Qt::AlignRight);
        planned.paras.push_back({qstr(line.plannedText), &m_fonts.figure});
        cells.push_back(planned);
        return measure(std::move(cells));
    }

    // Title and normal day, the same on every page.
    qreal headerHeight() const
    {
        return textHeight(m_fonts.title, qstr(m_plan.title), m_width) + 1 * m_mm +
               textHeight(m_fonts.line, qstr(m_plan.normalDayText), m_width) + 5 * m_mm;
    }
    // One line of text and 4 mm of air above it. The line is measured with "0", so the total text
    // is expected to fit on a single line.
    qreal footerHeight() const { return textHeight(m_fonts.line, QStringLiteral("0"), m_width) + 4 * m_mm; }

private:
    QPaintDevice& m_device;
    const DayPlan& m_plan;
    Fonts m_fonts;
    qreal m_mm = 1;
    qreal m_width = 0;
    qreal m_height = 0;
    qreal m_pad = 0;
    std::array<qreal, 6> m_columns{};
};

// Repeats the steps of measure: the same gaps, the same width and the same text heights. The pad
// must equal the sheet's own, or text would wrap differently from what was measured and leave its
// row.
void drawRow(QPainter& painter, const Sheet& sheet, const LaidRow& row, qreal y, qreal pad)
{
    for (const Cell& c : row.cells) {
        qreal at = y + pad;
        for (const Para& p : c.paras) {
            at += p.gapBefore;
            const qreal width = c.w - 2 * pad;
            const qreal h = sheet.textHeight(*p.font, p.text, width);
            painter.setFont(*p.font);
            painter.drawText(QRectF(c.x + pad, at, width, h), int(c.align) | Qt::TextWordWrap, p.text);
            at += h;
        }
    }
}

void drawRule(QPainter& painter, const Sheet& sheet, qreal y, qreal points)
{
    QPen pen(Qt::black);
    // Points become device pixels by way of millimetres: at 1200 dpi a 0.8 point rule is 0.8 / 72
    // * 1200, about 13 pixels.
    pen.setWidthF(points / 72.0 * 25.4 * sheet.mm());
    painter.setPen(pen);
    painter.drawLine(QPointF(0, y), QPointF(sheet.width(), y));
    // Text is drawn with the current pen, so a plain black one is put back.
    painter.setPen(Qt::black);
}

} // namespace

// Qt lists the UK imperial system separately, so it gets A4 along with the metric locales.
QPageSize defaultPlanPageSize()
{
    return QPageSize(QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                : QPageSize::A4);
}

int paintDayPlan(const DayPlan& plan, QPagedPaintDevice& device)
{
    // Must come before the sheet, whose construction already picks its fonts by family.
    style::loadFonts();
    const Sheet sheet(device, plan);
    // The same 1.6 mm as the sheet's padding; change both together.
    const qreal pad = 1.6 * sheet.mm();
    const LaidRow head = sheet.headRow();
    std::vector<LaidRow> rows;
    for (const DayPlanLine& line : plan.lines)
        rows.push_back(sheet.lineRow(line));

    // Rows never split; a page takes rows while they fit under its heads.
    const qreal top = sheet.headerHeight() + head.height;
    const qreal bottom = sheet.height() - sheet.footerHeight();
    // Starts with one page, so a plan without lines still prints its heads, and a result of 0 can
    // only mean failure.
    std::vector<std::vector<std::size_t>> pages(1);
    qreal y = top;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // With 210 mm free, rows of 100, 100 and 20 mm put two on the first page and the third on
        // the next. A row taller than a page is still placed on an empty one, rather than opening
        // blank pages before it.
        if (y + rows[i].height > bottom && !pages.back().empty()) {
            pages.emplace_back();
            y = top;
        }
        pages.back().push_back(i);
        y += rows[i].height;
    }

    // Painting begins once all pages are known, which is what lets the first page state the total
    // number.
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    const Fonts& fonts = sheet.fonts();
    for (std::size_t page = 0; page < pages.size(); ++page) {
        if (page > 0 && !device.newPage()) {
            painter.end();
            return 0;
        }
        y = 0;
        const qreal titleH = sheet.textHeight(fonts.title, qstr(plan.title), sheet.width());
        painter.setFont(fonts.title);
        painter.drawText(QRectF(0, y, sheet.width(), titleH), Qt::AlignLeft | Qt::TextWordWrap,
                         qstr(plan.title));
        y += titleH + 1 * sheet.mm();
        const qreal lineH = sheet.textHeight(fonts.line, qstr(plan.normalDayText), sheet.width());
        painter.setFont(fonts.line);
        painter.drawText(QRectF(0, y, sheet.width(), lineH), Qt::AlignLeft | Qt::TextWordWrap,
                         qstr(plan.normalDayText));
        // Set to the height that paging assumed, which includes the 5 mm below the normal day.
        y = sheet.headerHeight();

        drawRow(painter, sheet, head, y, pad);
        y += head.height;
        drawRule(painter, sheet, y, 0.8);
        for (std::size_t i : pages[page]) {
            drawRow(painter, sheet, rows[i], y, pad);
            y += rows[i].height;
            drawRule(painter, sheet, y, 0.3);
        }
        if (plan.lines.empty()) {
            painter.setFont(fonts.task);
            painter.drawText(QRectF(0, y + pad, sheet.width(), sheet.height() - y),
                             Qt::AlignLeft | Qt::AlignTop, QStringLiteral("No active workers."));
        }

        // Adding the 4 mm back skips the air in the footer height, so the text takes the last line
        // of the page.
        const qreal footTop = sheet.height() - sheet.footerHeight() + 4 * sheet.mm();
        const QRectF foot(0, footTop, sheet.width(), sheet.height() - footTop);
        painter.setFont(fonts.line);
        // The total stands on the last page only, and a single page carries no number.
        if (page + 1 == pages.size())
            painter.drawText(foot, Qt::AlignLeft | Qt::AlignTop, qstr(plan.totalText));
        if (pages.size() > 1)
            painter.drawText(foot, Qt::AlignRight | Qt::AlignTop,
                             QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages.size()));
    }
    painter.end();
    return int(pages.size());
}

QString writeDayPlanPdf(const DayPlan& plan, const QString& path, const QPageSize& pageSize)
{
    const auto failure = [&path](const QString& reason) {
        // Both texts go in with one arg call, so a "%2" within the path is not taken for the place
        // of the reason.
        return QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path), reason);
    };
    // Written beside the target and renamed over it once complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure(file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setPageSize(pageSize);
        writer.setPageOrientation(QPageLayout::Portrait);
        writer.setPageMargins(QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter);
        writer.setTitle(qstr(plan.title));
        writer.setCreator(QStringLiteral("harrowtally"));
        if (paintDayPlan(plan, writer) == 0) {
            file.cancelWriting();
            return failure(QStringLiteral("the page could not be drawn"));
        }
    }
    if (!file.commit())
        return failure(file.errorString());
    return {};
}

DayPlanDialogs nativeDayPlanDialogs()
{
    DayPlanDialogs dialogs;
    dialogs.saveFileName = [](QWidget* parent, const QString& proposedPath) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Export PDF"), proposedPath,
                                            QStringLiteral("PDF files (*.pdf)"));
    };
    // The dialog edits the caller's printer itself, so the chosen paper and printer apply to the
    // painting that follows.
    dialogs.setUpPrinter = [](QWidget* parent, QPrinter& printer) {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QStringLiteral("Print day plan"));
        return dialog.exec() == QDialog::Accepted;
    };
    dialogs.warn = [](QWidget* parent, const QString& message) {
        tell(parent, message, QStringLiteral("Day plan"));
    };
    return dialogs;
}

DayPlanActions::DayPlanActions(std::function<DateKey()> shownDate, QWidget* parent)
    : QWidget(parent), m_shownDate(std::move(shownDate)), m_dialogs(nativeDayPlanDialogs())
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_print = new Button(QStringLiteral("Print…"), QStringLiteral("sm"), this);
    m_print->setToolTip(
        QStringLiteral("Print the day plan for the crew (%1)").arg(keyText(QKeySequence::Print)));
    m_export = new Button(QStringLiteral("Export PDF…"), QStringLiteral("sm"), this);
    m_export->setToolTip(QStringLiteral("Save the day plan as a PDF file"));
    layout->addWidget(m_print);
    layout->addWidget(m_export);
    connect(m_print, &QPushButton::clicked, this, &DayPlanActions::print);
    connect(m_export, &QPushButton::clicked, this, &DayPlanActions::exportPdf);

    auto* shortcut = new QShortcut(QKeySequence::Print, this);
    shortcut->setContext(Qt::WindowShortcut);
    // The focus is looked up at each key press, since it moves between widgets.
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (!isTextInput(QApplication::focusWidget()))
            print();
    });
}

// The store is looked up at each call and not in the constructor, so the widget need only be
// inside its provider once an action runs.
DayPlan DayPlanActions::currentPlan() const
{
    return buildDayPlan(useStore(this).state(), m_shownDate());
}

void DayPlanActions::print()
{
    // The printer's own paper is kept; the dialog offers the rest.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter);
    printer.setCreator(QStringLiteral("harrowtally"));
    // Built before the dialog opens: the sheet shows the day as it stood when printing was asked
    // for.
    const DayPlan plan = currentPlan();
    printer.setDocName(qstr(plan.title));
    if (!m_dialogs.setUpPrinter(window(), printer))
        return;
    if (paintDayPlan(plan, printer) == 0)
        m_dialogs.warn(window(), QStringLiteral("Could not print the day plan."));
}

void DayPlanActions::exportPdf()
{
    // Read once, so that the proposed file name and the exported plan are for the same day. The
    // plan itself is built after the dialog closes, from the store as it is then.
    const DateKey date = m_shownDate();
    const QString proposed = QDir(documentsFolder()).filePath(qstr(dayPlanFileName(date)));
    const QString path = m_dialogs.saveFileName(window(), proposed);
    if (path.isEmpty())
        return;
    const QString error =
        writeDayPlanPdf(buildDayPlan(useStore(this).state(), date), path, defaultPlanPageSize());
    if (!error.isEmpty())
        m_dialogs.warn(window(), error);
}

} // namespace ht
