#pragma once

#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace ht {

class FilterBox;
class Label;

// The sidebar of a section: head (with room for a count at its right end),
// an optional filter box, the scrolling list and a foot note.
class Sidebar final : public QWidget
{
    Q_OBJECT
public:
    explicit Sidebar(QWidget* parent = nullptr);

    Label* head() const { return m_head; }
    void setHead(const QString& text);
    // Puts a widget at the head's right end (a count, a hint).
    void setHeadAside(QWidget* widget);
    // Places the filter box between the head and the list.
    void setFilterBox(FilterBox* filterBox);
    FilterBox* filterBox() const { return m_filterBox; }
    // Appends a widget (rows, a tree browser) to the scrolling list.
    void addToList(QWidget* widget);
    // The list's column; it ends in a stretch that keeps the list at the top.
    QVBoxLayout* scrollLayout() const { return m_scrollLayout; }
    QWidget* scrollContent() const { return m_scrollContent; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The foot note; hidden while empty.
    void setFoot(const QString& text);
    Label* foot() const { return m_foot; }

private:
    QVBoxLayout* m_column;
    QHBoxLayout* m_headRow;
    Label* m_head;
    FilterBox* m_filterBox = nullptr;
    QScrollArea* m_scroll;
    QWidget* m_scrollContent;
    QVBoxLayout* m_scrollLayout;
    QWidget* m_footBox;
    Label* m_foot;
};

// The top bar's height: at least 62 px, and as tall as the tallest
// controls any section puts into it (the Planning week strip).
inline constexpr int topbarHeight = 71;

// The shared frame of a section: the surface with a top bar (title and
// subtitle at the left, controls at the right) above a body of an optional
// sidebar and the main region.
class SectionFrame final : public QWidget
{
    Q_OBJECT
public:
    explicit SectionFrame(QWidget* parent = nullptr);

    QWidget* topbar() const { return m_topbar; }
    // The top bar's row: the title block, a stretch, then the controls.
    QHBoxLayout* topbarLayout() const { return m_topbarLayout; }
    QWidget* titleBlock() const { return m_titleBlock; }
    Label* titleLabel() const { return m_title; }
    Label* subtitleLabel() const { return m_subtitle; }
    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    // Appends a control at the top bar's right end.
    void addControl(QWidget* control);

    // The sidebar, made on first use.
    Sidebar* sidebar();
    bool hasSidebar() const { return m_sidebar != nullptr; }
    QWidget* main() const { return m_main; }
    QVBoxLayout* mainLayout() const { return m_mainLayout; }
    // A vertically scrolling region filling main; returns its column.
    QVBoxLayout* addScroll(int margin = 18);

private:
    QWidget* m_topbar;
    QHBoxLayout* m_topbarLayout;
    QWidget* m_titleBlock;
    Label* m_title;
    Label* m_subtitle;
    QHBoxLayout* m_body;
    Sidebar* m_sidebar = nullptr;
    QWidget* m_main;
    QVBoxLayout* m_mainLayout;
};

} // namespace ht
