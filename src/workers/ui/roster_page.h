#pragma once

#include "workers/roster.h"

#include <QDoubleSpinBox>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QVBoxLayout;

namespace ht {

class Avatar;
class Button;
class Clock;
class Label;
class StatCard;
class Store;
class Table;

// A worker's day length: a number field in steps of 0.25 that reports
// every typed or stepped value; an emptied field reads as 0.
class DayLengthBox final : public QDoubleSpinBox
{
    Q_OBJECT
public:
    // The longest day that can be typed or stepped to.
    static constexpr double dayLengthLimit = 24;

    explicit DayLengthBox(QWidget* parent = nullptr);
    // Shows the value without reporting it.
    void showValue(double hours);
    QLineEdit* edit() const { return lineEdit(); }

    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void stepBy(int steps) override;

Q_SIGNALS:
    void hoursChanged(double hours);

private:
    void report(double hours);
    double m_reported = -1;
};

// The roster table page: stat cards, the add row and the table of workers.
class RosterPage final : public QWidget
{
    Q_OBJECT
public:
    RosterPage(Store& store, const Clock& clock, QWidget* parent = nullptr);

    void refresh(const FarmState& state, const ActualTotalsMap& totals);

    // Opens a worker (a click on a row).
    void setOnOpen(std::function<void(const std::string&)> onOpen) { m_onOpen = std::move(onOpen); }

    QLineEdit* nameField() const { return m_name; }
    Button* addButton() const { return m_add; }
    QCheckBox* showDeactivatedBox() const { return m_showDeactivated; }
    StatCard* statCard(int index) const { return m_stats.at(std::size_t(index)); }
    Table* table() const { return m_table; }
    // The line shown in place of the table while the roster is empty.
    Label* emptyLabel() const { return m_empty; }

    struct RowWidgets
    {
        QWidget* row = nullptr;
        Label* name = nullptr;
        Label* tag = nullptr;
        Label* hours = nullptr;
        Label* days = nullptr;
        Label* last = nullptr;
        DayLengthBox* dayLength = nullptr;
        Button* toggle = nullptr;
    };
    // The row of a worker, or nullptr.
    const RowWidgets* rowOf(const std::string& workerId) const;
    // Worker ids of the rows shown, top to bottom.
    std::vector<std::string> shownWorkers() const;

private:
    void addWorker();
    void rebuildTable(const FarmState& state);
    void fillRow(RowWidgets& row, const Worker& worker, const FarmState& state,
                 const ActualTotalsMap& totals);
    void applyVisibility();

    Store& m_store;
    const Clock& m_clock;
    std::function<void(const std::string&)> m_onOpen;
    std::vector<StatCard*> m_stats;
    QLineEdit* m_name = nullptr;
    Button* m_add = nullptr;
    QCheckBox* m_showDeactivated = nullptr;
    QVBoxLayout* m_column = nullptr;
    Table* m_table = nullptr;
    Label* m_empty = nullptr;
    std::vector<std::string> m_order; // the workers the table was built for
    std::map<std::string, RowWidgets> m_rows;
    std::map<std::string, bool> m_archived;
};

} // namespace ht
