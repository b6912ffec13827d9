#pragma once

#include "kit/style.h"

#include <QDialog>
#include <QFrame>
#include <QPushButton>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;

namespace ht {

// Text in one of the named looks of the style module (title, subtitle,
// chip, tag, note, th, td, stat-k, …), drawn at its exact fractional size.
class Label : public QWidget
{
    Q_OBJECT
public:
    explicit Label(const QString& text = {}, const char* styleName = "", const QString& variant = {},
                   QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setVariant(const QString& variant);
    QString variant() const;
    // Horizontal and vertical placement inside the label; left and centred by default.
    void setAlignment(Qt::Alignment alignment);
    // A single line may shrink below its text and ends in an ellipsis.
    void setElide(bool elide);
    // Overrides the look's text colour (invalid: the look's).
    void setColour(const QColor& colour);
    const style::Look& look() const { return m_look; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshLook();

    QString m_text;
    QByteArray m_styleName;
    style::Look m_look;
    QColor m_colour;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_elide = false;
};

// A button of style `btn` (variants primary, warn, ghost, danger, sm) or
// `disp` (complete, carry). Disabled it is drawn at 45 % opacity with a
// not-allowed pointer.
class Button : public QPushButton
{
    Q_OBJECT
public:
    explicit Button(const QString& text = {}, const QString& variant = {}, QWidget* parent = nullptr,
                    const char* styleName = "btn");

    void setVariant(const QString& variant);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyEnabledLook();
};

// The filter field at the top of a sidebar. Every keystroke reports the
// whole text; Escape empties it and leaves the field; a clear button shows
// while it holds text.
class FilterBox final : public QWidget
{
    Q_OBJECT
public:
    explicit FilterBox(const QString& placeholder = {}, QWidget* parent = nullptr);

    QString text() const;
    // Sets the text without reporting it.
    void setText(const QString& text);
    QLineEdit* edit() const { return m_edit; }
    QToolButton* clearButton() const { return m_clear; }

Q_SIGNALS:
    void changed(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeClearButton();
    void syncClearButton();
    void empty();

    QLineEdit* m_edit;
    QToolButton* m_clear;
};

// A worker's round badge: a filled circle with one or two letters in white.
// The farm's rules choose the fill and the letters (see workerAvatar).
struct AvatarLook
{
    QString letters;
    QColor fill;
    QString name; // the tooltip
};
void paintAvatar(QPainter& painter, const QRectF& rect, const AvatarLook& look);

class Avatar final : public QWidget
{
    Q_OBJECT
public:
    explicit Avatar(const AvatarLook& look, int size = 25, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AvatarLook m_look;
};

// A figure card: its key in small capitals and its value below.
class StatCard final : public QFrame
{
    Q_OBJECT
public:
    StatCard(const QString& key, const QString& value, QWidget* parent = nullptr);
    void setValue(const QString& value);
    Label* keyLabel() const { return m_key; }
    Label* valueLabel() const { return m_value; }

private:
    Label* m_key;
    Label* m_value;
};

// A horizontal gauge filled to a fraction in the colour the view gives.
class Bar final : public QWidget
{
    Q_OBJECT
public:
    explicit Bar(QWidget* parent = nullptr);
    void setFill(qreal fraction, const QColor& colour);
    qreal fraction() const { return m_fraction; }
    QSize sizeHint() const override { return {120, 7}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_fraction = 0;
    QColor m_colour;
};

// A labelled input: the label beside a text field.
class Field final : public QWidget
{
    Q_OBJECT
public:
    explicit Field(const QString& label, QWidget* parent = nullptr);
    QLineEdit* input() const { return m_input; }
    Label* label() const { return m_label; }

private:
    Label* m_label;
    QLineEdit* m_input;
};

// The 52 px hours input with centred text.
QLineEdit* makeHoursInput(QWidget* parent = nullptr);

// A settings panel: heading, paragraph and a body for its controls.
class Card final : public QFrame
{
    Q_OBJECT
public:
    Card(const QString& heading, const QString& paragraph, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return m_body; }

private:
    QVBoxLayout* m_body;
};

// An empty-state message centred in the whole region; more widgets can be
// added below it.
class EmptyState final : public QWidget
{
    Q_OBJECT
public:
    explicit EmptyState(const QString& text, QWidget* parent = nullptr);
    void addWidget(QWidget* widget);
    Label* label() const { return m_label; }

private:
    QVBoxLayout* m_column;
    Label* m_label;
};

// A full-width table built from widgets: a head row and body rows whose
// cells line up by column; numeric columns are right-aligned. Rows shade
// under the pointer; a click on a row outside its buttons is reported.
class Table final : public QWidget
{
    Q_OBJECT
public:
    struct Column
    {
        QString title;
        int width = 0; // 0: takes the remaining width
        bool numeric = false;
    };

    explicit Table(std::vector<Column> columns, QWidget* parent = nullptr);

    // One cell per column (nullptr leaves a cell empty); returns the row.
    QWidget* addRow(const std::vector<QWidget*>& cells);
    // A row whose one cell spans every column.
    QWidget* addSpanningRow(QWidget* content);
    // A text cell for the column: `td` text, right-aligned and in figures
    // for a numeric column.
    Label* textCell(const QString& text, int column, const QString& variant = {}) const;
    void clearRows();
    int rowCount() const { return int(m_rows.size()); }
    QWidget* row(int index) const { return m_rows.at(std::size_t(index)); }

Q_SIGNALS:
    void rowClicked(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeCellHolder(QWidget* cell, int column, bool head);

    std::vector<Column> m_columns;
    QVBoxLayout* m_layout;
    std::vector<QWidget*> m_rows;
};

// A vertically scrolling region around a content widget.
QScrollArea* makeScroll(QWidget* content, QWidget* parent = nullptr);

// The keys of a painted list's keyboard cursor: the arrows along the list
// and Home/End give the new index (kept within count), none for other keys.
std::optional<int> listStep(int key, int current, int count, Qt::Orientation along);
// Enter, Return or Space: what activates the item under a keyboard cursor.
bool isActivationKey(int key);

// What the program asks or tells in a modal dialog of its own look: the
// message, the verb that goes ahead ("Archive", "Reset", "Rename") and the
// way back ("Cancel"). With `text` set it is a prompt with a field holding
// that text; with an empty `cancel`, a notice with the verb alone.
struct Question
{
    Question() = default;
    Question(QString message, QString verb) : message(std::move(message)), verb(std::move(verb)) {}

    QString message;
    QString verb;
    QString cancel = QStringLiteral("Cancel");
    // A second way ahead, between the way back and the verb; none when empty.
    QString alternative;
    // The verb is red, and Enter and the first focus stay on the way back,
    // so that a stray Enter changes nothing.
    bool destructive = false;
    std::optional<QString> text;
    QString title = QStringLiteral("harrowtally");
};

// The dialog behind confirm(), askText() and tell(). Escape always takes
// the way back. Enter takes the verb unless it is destructive; in a prompt
// the verb waits for a text that is not blank.
class QuestionDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit QuestionDialog(const Question& question, QWidget* parent = nullptr);

    Label* messageLabel() const { return m_message; }
    Button* verbButton() const { return m_verb; }
    // Null for a notice.
    Button* cancelButton() const { return m_cancel; }
    // Null unless the question has an alternative.
    Button* alternativeButton() const { return m_alternative; }
    // What exec() returns when the alternative is taken.
    static constexpr int AlternativeTaken = 2;
    // Null unless a prompt.
    QLineEdit* input() const { return m_input; }

private:
    Label* m_message;
    QLineEdit* m_input = nullptr;
    Button* m_cancel = nullptr;
    Button* m_alternative = nullptr;
    Button* m_verb;
};

// Runs the question modally; true when the verb was taken.
bool confirm(QWidget* parent, const Question& question);
// Which way a question with an alternative was answered.
enum class Answer { Back, Verb, Alternative };
// Runs the question modally; the way the person took.
Answer ask(QWidget* parent, const Question& question);
// Runs the prompt modally (question.text is the preset, empty if unset);
// the text entered, or none when cancelled.
std::optional<QString> askText(QWidget* parent, Question question);
// Shows a notice modally until its one button (or Escape) closes it.
void tell(QWidget* parent, const QString& message, const QString& title = QStringLiteral("harrowtally"),
          const QString& button = QStringLiteral("Close"));

} // namespace ht
