/*
 * Shows a prompt with up to two buttons when the board lacks workers or areas to plan with. The
 * constructor builds the layout once and leaves the widget hidden; each later call to setMissing
 * picks the sentence, the buttons and the vertical spacing from three flags. Clicks are only
 * passed on as signals, so opening the right page is left to whoever connects to them.
 */
#include "planning/ui/board_first_steps.h"

#include "kit/components.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ht {

BoardFirstSteps::BoardFirstSteps(QWidget* parent)
    : QWidget(parent), m_line(new Label({}, "empty", {}, this)),
      m_addWorker(new Button(QStringLiteral("Add your first worker"), QStringLiteral("primary"), this)),
      m_addArea(new Button(QStringLiteral("Add an area"), QStringLiteral("primary"), this)),
      m_above(new QSpacerItem(0, 0)), m_below(new QSpacerItem(0, 0))
{
    m_line->setAlignment(Qt::AlignCenter);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // Equal stretches on both sides keep the buttons centred, also when one is hidden and takes no
    // space.
    buttons->addStretch(1);
    buttons->addWidget(m_addWorker);
    buttons->addWidget(m_addArea);
    buttons->addStretch(1);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(24, 18, 24, 18);
    m_column->setSpacing(12);
    // The layout owns both spacers from here on; the kept pointers serve only to resize them.
    m_column->addItem(m_above);
    m_column->addWidget(m_line);
    m_column->addLayout(buttons);
    m_column->addItem(m_below);
    m_addWorker->setToolTip(QStringLiteral("Go to Workers and type the first name"));
    m_addArea->setToolTip(QStringLiteral("Go to Areas and name the first area"));
    connect(m_addWorker, &QPushButton::clicked, this, &BoardFirstSteps::addWorkerRequested);
    connect(m_addArea, &QPushButton::clicked, this, &BoardFirstSteps::addAreaRequested);
    setVisible(false);
}

void BoardFirstSteps::setMissing(bool noWorkers, bool rosterEmpty, bool noAreas)
{
    // In the middle of an empty board; above the rows, as small as it goes.
    const QSizePolicy::Policy grow = noWorkers ? QSizePolicy::Expanding : QSizePolicy::Fixed;
    m_above->changeSize(0, 0, QSizePolicy::Minimum, grow);
    m_below->changeSize(0, 0, QSizePolicy::Minimum, grow);
    // A spacer already in a layout takes its new size only once the layout is invalidated.
    m_column->invalidate();
    QString text;
    // The order matters: the case with both missing must come before the single ones. With
    // noWorkers true and the other two false, the third text shows, with only "Add a worker" below
    // it.
    if (noWorkers && noAreas)
        text = QStringLiteral("Your farm is empty. Add the people who work on it and the areas where they "
                              "work, then plan each day here.");
    else if (noWorkers && rosterEmpty)
        text = QStringLiteral("Nobody is on the roster yet. Add your workers, then plan their days here.");
    else if (noWorkers)
        text = QStringLiteral("Nobody on the roster is active. Add a worker, or make one active again under "
                              "Workers, to plan their days here.");
    else if (noAreas)
        text = QStringLiteral("There are no areas to plan work in yet. Add the parts of the farm where work "
                              "is done (a field, the orchard, the packshed) and their tasks.");
    m_line->setText(text);
    m_addWorker->setText(rosterEmpty ? QStringLiteral("Add your first worker")
                                     : QStringLiteral("Add a worker"));
    m_addWorker->setVisible(noWorkers);
    m_addArea->setVisible(noAreas);
    // With workers and areas both present the text stays empty and the whole widget gives up its
    // space.
    setVisible(noWorkers || noAreas);
}

} // namespace ht
