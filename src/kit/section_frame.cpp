#include "kit/section_frame.h"

#include "kit/components.h"
#include "kit/style.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ht {

Sidebar::Sidebar(QWidget* parent)
    : QWidget(parent), m_column(new QVBoxLayout(this)), m_headRow(new QHBoxLayout),
      m_head(new Label({}, "sidebar-head", {}, this)), m_scrollContent(new QWidget),
      m_scrollLayout(new QVBoxLayout(m_scrollContent)), m_footBox(new QWidget(this)),
      m_foot(new Label({}, "sidebar-foot", {}, m_footBox))
{
    style::setStyleName(this, "sidebar");
    setFixedWidth(272);
    m_column->setContentsMargins(0, 0, 1, 0); // keeps the right border line clear
    m_column->setSpacing(0);

    m_headRow->setContentsMargins(14, 12, 14, 8);
    m_headRow->setSpacing(8);
    m_head->setElide(true);
    m_headRow->addWidget(m_head, 1);
    m_column->addLayout(m_headRow);

    m_scrollLayout->setContentsMargins(7, 0, 7, 12);
    m_scrollLayout->setSpacing(0);
    m_scrollLayout->addStretch(1);
    m_scroll = makeScroll(m_scrollContent, this);
    // The list's own controls (a tree, rows) take the Tab, and the list
    // scrolls to the focused one; the area around them is no stop of its own.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_column->addWidget(m_scroll, 1);

    style::setStyleName(m_footBox, "sidebar-foot");
    auto* footLayout = new QVBoxLayout(m_footBox);
    footLayout->setContentsMargins(0, 0, 0, 0);
    footLayout->addWidget(m_foot);
    m_footBox->hide();
    m_column->addWidget(m_footBox);
}

void Sidebar::setHead(const QString& text)
{
    m_head->setText(text);
}

void Sidebar::setHeadAside(QWidget* widget)
{
    widget->setParent(this);
    m_headRow->addWidget(widget, 0, Qt::AlignRight | Qt::AlignVCenter);
}

void Sidebar::setFilterBox(FilterBox* filterBox)
{
    // The previous box is deleted first, so pass a different one, or null to leave the sidebar
    // without a filter. Index 1 lies between the head row at 0 and the scroll area.
    delete m_filterBox;
    m_filterBox = filterBox;
    if (filterBox) {
        filterBox->setParent(this);
        m_column->insertWidget(1, filterBox);
    }
}

void Sidebar::addToList(QWidget* widget)
{
    // The last item is the stretch from the constructor: with two widgets in the list the count is
    // 3, so the new one goes in at 2, below them and above the stretch.
    m_scrollLayout->insertWidget(m_scrollLayout->count() - 1, widget);
}

void Sidebar::setFoot(const QString& text)
{
    m_foot->setText(text);
    m_footBox->setVisible(!text.isEmpty());
}

SectionFrame::SectionFrame(QWidget* parent)
    : QWidget(parent), m_topbar(new QWidget(this)), m_topbarLayout(new QHBoxLayout(m_topbar)),
      m_titleBlock(new QWidget(m_topbar)), m_title(new Label({}, "title", {}, m_titleBlock)),
      m_subtitle(new Label({}, "subtitle", {}, m_titleBlock)), m_body(new QHBoxLayout),
      m_main(new QWidget(this)), m_mainLayout(new QVBoxLayout(m_main))
{
    style::setStyleName(this, "surface");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    style::setStyleName(m_topbar, "topbar");
    // One height in every section, so the bar does not jump when the
    // section changes, and fixed, so a short window cannot squash it: room
    // for the Planning week strip's raised cell and its dots.
    m_topbar->setFixedHeight(topbarHeight);
    m_topbarLayout->setContentsMargins(18, 10, 18, 11); // 1 px more below for the border line
    m_topbarLayout->setSpacing(10);
    auto* titles = new QVBoxLayout(m_titleBlock);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(1);
    // This stretch and its twin below centre the title while the subtitle is hidden.
    titles->addStretch(1);
    m_title->setElide(true);
    m_subtitle->setElide(true);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    titles->addStretch(1);
    m_subtitle->hide();
    m_topbarLayout->addWidget(m_titleBlock, 0, Qt::AlignVCenter);
    m_topbarLayout->addStretch(1);
    column->addWidget(m_topbar);

    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    style::setStyleName(m_main, "main");
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(0);
    m_body->addWidget(m_main, 1);
    column->addLayout(m_body, 1);
}

void SectionFrame::setTitle(const QString& title)
{
    if (title == m_title->text())
        return;
    m_title->setText(title);
    // The top bar's layout caches the block's size hint; only this drops it.
    m_titleBlock->updateGeometry();
}

void SectionFrame::setSubtitle(const QString& subtitle)
{
    if (subtitle == m_subtitle->text())
        return;
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    m_titleBlock->updateGeometry();
}

void SectionFrame::addControl(QWidget* control)
{
    control->setParent(m_topbar);
    m_topbarLayout->addWidget(control, 0, Qt::AlignVCenter);
}

Sidebar* SectionFrame::sidebar()
{
    if (!m_sidebar) {
        m_sidebar = new Sidebar(this);
        // Position 0 puts the sidebar left of the main region, which was added in the constructor.
        m_body->insertWidget(0, m_sidebar);
    }
    return m_sidebar;
}

QVBoxLayout* SectionFrame::addScroll(int margin)
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(12);
    // Each call adds a further region with the same stretch, so two of them share the height of
    // main.
    m_mainLayout->addWidget(makeScroll(content, m_main), 1);
    return layout;
}

} // namespace ht
