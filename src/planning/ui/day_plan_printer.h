#pragma once

#include "calendar/calendar.h"

#include <QString>
#include <QWidget>

#include <functional>

class QPageSize;
class QPagedPaintDevice;
class QPrinter;

namespace ht {

class Button;
struct DayPlan;

// The paper the sheet is proposed on: Letter where the locale measures in
// US units, A4 elsewhere. Either way portrait; the print dialog may change it.
QPageSize defaultPlanPageSize();

// Lays the plan on the device's pages, portrait, black on white, in the
// embedded faces, a page break between rows where the page is full.
// Returns the number of pages, 0 when the device could not be painted on.
int paintDayPlan(const DayPlan& plan, QPagedPaintDevice& device);

// Writes the plan as a PDF file. The file appears whole or not at all: an
// existing file is replaced only once the new one is complete. Returns an
// empty text, or what went wrong.
QString writeDayPlanPdf(const DayPlan& plan, const QString& path, const QPageSize& pageSize);

// The dialogs the actions open: native ones by default; tests replace them
// so that the actions run headless.
struct DayPlanDialogs
{
    // The chosen file for the proposed path, or empty when cancelled.
    std::function<QString(QWidget* parent, const QString& proposedPath)> saveFileName;
    // Lets the user set up the printer; false when cancelled.
    std::function<bool(QWidget* parent, QPrinter& printer)> setUpPrinter;
    std::function<void(QWidget* parent, const QString& message)> warn;
};
DayPlanDialogs nativeDayPlanDialogs();

// "Print…" (Ctrl+P) and "Export PDF…" for the Planning top bar: the day the
// board shows, as it stands in the store. Must live inside a StoreProvider.
class DayPlanActions final : public QWidget
{
    Q_OBJECT
public:
    DayPlanActions(std::function<DateKey()> shownDate, QWidget* parent);

    void setDialogs(DayPlanDialogs dialogs) { m_dialogs = std::move(dialogs); }
    Button* printButton() const { return m_print; }
    Button* exportButton() const { return m_export; }

    void print();
    void exportPdf();

private:
    DayPlan currentPlan() const;

    std::function<DateKey()> m_shownDate;
    DayPlanDialogs m_dialogs;
    Button* m_print = nullptr;
    Button* m_export = nullptr;
};

} // namespace ht
