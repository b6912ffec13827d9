// What the board of a farm without workers or areas shows: what to do first,
// and the buttons that lead there.
#pragma once

#include <QWidget>

class QSpacerItem;
class QVBoxLayout;

namespace ht {

class Button;
class Label;

// The first steps of an empty farm in place of the board's rows (or above
// them, when only the areas are missing): a line saying what to add, and a
// button for each missing step. The view it sits in takes the buttons to
// the sections that add workers and areas.
class BoardFirstSteps final : public QWidget
{
    Q_OBJECT
public:
    explicit BoardFirstSteps(QWidget* parent = nullptr);

    // What the farm lacks: active workers (rosterEmpty when nobody was ever
    // added) and areas to plan work in. Hidden when it lacks neither.
    void setMissing(bool noWorkers, bool rosterEmpty, bool noAreas);

    Label* line() const { return m_line; }
    Button* addWorkerButton() const { return m_addWorker; }
    Button* addAreaButton() const { return m_addArea; }

Q_SIGNALS:
    void addWorkerRequested();
    void addAreaRequested();

private:
    Label* m_line;
    Button* m_addWorker;
    Button* m_addArea;
    QSpacerItem* m_above;
    QSpacerItem* m_below;
    QVBoxLayout* m_column = nullptr;
};

} // namespace ht
