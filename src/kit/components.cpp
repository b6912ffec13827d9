/*
 * Builds the widget kit's small parts (text, buttons, a filter field, cards, a table, question
 * dialogs) on Qt widgets, with fonts, colours and padding looked up by style name and variant.
 * Label and Button measure themselves with the same text functions they paint with, so the size a
 * layout gives them fits what is drawn. The larger parts are assembled from these two: cards,
 * fields, table cells and dialogs hold Labels, and a dialog's choices are Buttons. User input
 * comes back as signals from FilterBox and Table, and as return values from the modal helpers,
 * which run a QuestionDialog and translate its result code.
 */
#include "kit/components.h"
#include "kit/accessible_parts.h"

#include "kit/icons.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ht {

namespace {

// Fill and border are each optional: an invalid colour switches that part off, and with both off
// the painter is left untouched.
void paintBox(QPainter& painter, const QRectF& rect, const style::Look& look)
{
    if (!look.background.isValid() && !look.border.isValid())
        return;
    // A radius beyond half the shorter side is cut down to a pill shape: a radius of 99 on a 40 by
    // 18 box becomes 9.
    const qreal radius = std::min(look.radius, std::min(rect.width(), rect.height()) / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(look.border.isValid() ? QPen(look.border, 1) : Qt::NoPen);
    painter.setBrush(look.background.isValid() ? QBrush(look.background) : Qt::NoBrush);
    // A 1 px pen is centred on its path, so the box moves in by half a pixel for the border to
    // cover whole pixels and stay inside the widget.
    const QRectF box = look.border.isValid() ? rect.adjusted(0.5, 0.5, -0.5, -0.5) : rect;
    painter.drawRoundedRect(box, radius, radius);
    painter.restore();
}

// Rounds a measured length up so text is not cut, but forgives floating-point noise: 12.2 gives
// 13, while 12.0000004 still gives 12 and not a stray extra pixel.
int ceilInt(qreal v)
{
    return int(std::ceil(v - 1e-6));
}

// A drawn glyph icon as tall as the button's line of text, at least 13 px.
int glyphIconSize(const style::Look& look)
{
    return std::max(13, ceilInt(style::lineHeight(look.text)));
}

} // namespace

// --- Label -----------------------------------------------------------------

Label::Label(const QString& text, const char* styleName, const QString& variant, QWidget* parent)
    : QWidget(parent), m_text(text), m_styleName(styleName)
{
    installLabelAccessible();
    // The variant lives only in this dynamic property, which variant() reads back, so it must be
    // set before refreshLook() looks up the style.
    setProperty("ht", QString::fromLatin1(styleName));
    setProperty("variant", variant);
    refreshLook();
    // Only a wrapping look lets the height follow the width; a single line keeps its hinted
    // height. The policy is chosen once, here, and setVariant() does not revisit it.
    if (m_look.wrap) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    } else {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
}

// Equal text returns early, which spares a relayout and a needless event to assistive technology.
// Otherwise the size hint is invalidated as well as the picture, since the hint is measured from
// the text.
void Label::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
    // The shown text serves as the name only while no explicit accessible name is set; with one
    // set, a new text changes nothing that is read out.
    if (accessibleName().isEmpty()) {
        QAccessibleEvent named(this, QAccessible::NameChanged);
        notifyAccessible(named);
    }
}

// A variant can change font, padding and colours alike, so the cached look is fetched again before
// the layout is told to ask for new sizes.
void Label::setVariant(const QString& variant)
{
    if (variant == this->variant())
        return;
    setProperty("variant", variant);
    refreshLook();
    updateGeometry();
    update();
}

QString Label::variant() const
{
    return property("variant").toString();
}

void Label::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void Label::setElide(bool elide)
{
    m_elide = elide;
    updateGeometry();
}

// Overrides the look's text colour from now on, across variant changes too; an invalid colour
// hands the choice back to the look.
void Label::setColour(const QColor& colour)
{
    m_colour = colour;
    update();
}

// Sizing and painting both read this cached copy, so it has to be renewed whenever the variant
// changes.
void Label::refreshLook()
{
    m_look = style::look(m_styleName.toStdString(), variant().toStdString());
}

// A wrapping label asks for its text's natural width up to 360 px, then for the height that width
// needs. The padding is added before heightForWidth() because that method takes it off again: with
// 10 px on each side, a long text asks for 380 and wraps at 360.
QSize Label::sizeHint() const
{
    const QMarginsF& pad = m_look.padding;
    const qreal w = style::textWidth(m_text, m_look.text);
    if (m_look.wrap) {
        const qreal width = std::min<qreal>(w, 360);
        return {ceilInt(width + pad.left() + pad.right()),
                heightForWidth(ceilInt(width + pad.left() + pad.right()))};
    }
    return {ceilInt(w + pad.left() + pad.right()),
            ceilInt(style::lineHeight(m_look.text) + pad.top() + pad.bottom())};
}

// States how far a layout may squeeze the label: a wrapping one down to 40 px of text and one line
// of height, an eliding one down to 24 px of text, or its full width if that is less. Any other
// label refuses to go below its hint.
QSize Label::minimumSizeHint() const
{
    const QMarginsF& pad = m_look.padding;
    if (m_look.wrap)
        return {ceilInt(pad.left() + pad.right() + 40),
                ceilInt(style::lineHeight(m_look.text) + pad.top() + pad.bottom())};
    const QSize hint = sizeHint();
    if (m_elide)
        return {std::min(hint.width(), ceilInt(pad.left() + pad.right() + 24)), hint.height()};
    return hint;
}

bool Label::hasHeightForWidth() const
{
    return m_look.wrap;
}

int Label::heightForWidth(int width) const
{
    const QMarginsF& pad = m_look.padding;
    if (!m_look.wrap)
        return sizeHint().height();
    // A width smaller than the padding would give a negative wrapping width, so at least 1 px is
    // kept.
    const qreal inner = std::max<qreal>(1, width - pad.left() - pad.right());
    // Empty text still counts as one line, so a label does not collapse while it has nothing to
    // show.
    const qreal h =
        m_text.isEmpty() ? style::lineHeight(m_look.text) : style::wrappedHeight(m_text, m_look.text, inner);
    return ceilInt(h + pad.top() + pad.bottom());
}

void Label::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF area(rect());
    paintBox(painter, area, m_look);
    const QRectF inner = area.marginsRemoved(m_look.padding);
    const QColor c = m_colour.isValid() ? m_colour : m_look.colour;
    if (m_look.wrap)
        style::drawWrapped(painter, inner, int(m_alignment), m_text, m_look.text, c);
    else
        style::drawText(painter, inner, int(m_alignment), m_text, m_look.text, c);
}

// --- Button ----------------------------------------------------------------

Button::Button(const QString& text, const QString& variant, QWidget* parent, const char* styleName)
    : QPushButton(text, parent)
{
    // The caption is painted as written: an ampersand in it is no mnemonic,
    // and the name read out keeps it ("Reset & re-seed").
    if (text.contains(QLatin1Char('&'))) {
        // QPushButton turns the letter after an ampersand into an Alt shortcut when it takes the
        // text; the empty sequence removes it again.
        setShortcut({});
        setAccessibleName(text);
    }
    style::setStyleName(this, styleName, variant);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Button::setVariant(const QString& variant)
{
    style::setVariant(this, variant);
    updateGeometry();
}

// Measures the caption as paintEvent() will draw it, either as a square glyph icon or as text in
// the look's font, then lets the style add its frame and padding around that content.
QSize Button::sizeHint() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const style::Look l =
        style::look(style::styleName(this).toStdString(), property("variant").toString().toStdString());
    const int line = ceilInt(style::lineHeight(l.text));
    const QSize content(glyphIconKind(text()) ? glyphIconSize(l) : ceilInt(style::textWidth(text(), l.text)),
                        line);
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
}

// Equal to the hint, so a crowded layout cannot shrink the button and cut its caption.
QSize Button::minimumSizeHint() const
{
    return sizeHint();
}

// The style draws the box alone, since the caption is taken out of the option first; the caption
// then goes on top, as an icon if it is a known glyph and otherwise as plain text. Leaving it in
// the option would have the style draw it too, with its own font and mnemonic handling.
void Button::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const style::Look l =
        style::look(style::styleName(this).toStdString(), property("variant").toString().toStdString());
    if (const auto icon = glyphIconKind(caption)) {
        const qreal side = glyphIconSize(l);
        const QRectF box(QRectF(contents).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        painter.setRenderHint(QPainter::Antialiasing);
        paintIcon(painter, box, *icon, option.palette.color(QPalette::ButtonText));
        return;
    }
    style::drawText(painter, QRectF(contents), Qt::AlignCenter, caption, l.text,
                    option.palette.color(QPalette::ButtonText));
}

// The base class handles the event first; the dimming then follows any change of the effective
// state, including one caused by disabling a parent.
void Button::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        applyEnabledLook();
}

// A disabled button fades to 45 % as a whole, icon, text and box together. The widget owns its
// effect: setting a new one or nullptr deletes the one before, so no pointer is kept here.
void Button::applyEnabledLook()
{
    if (isEnabled()) {
        setGraphicsEffect(nullptr);
        unsetCursor();
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.45);
    setGraphicsEffect(effect);
    setCursor(Qt::ForbiddenCursor);
}

// --- FilterBox -------------------------------------------------------------

FilterBox::FilterBox(const QString& placeholder, QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_clear(new QToolButton(m_edit))
{
    // The clear button is a child of the line edit, not of this layout, so it floats over the
    // field and is placed by hand in the field's own coordinates.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 2, 7, 7);
    layout->addWidget(m_edit);
    style::setStyleName(m_edit, "filter");
    m_edit->setFont(style::font(style::look("filter").text));
    m_edit->setPlaceholderText(placeholder.isEmpty() ? QStringLiteral("Filter…") : placeholder);
    // The filter catches two things the edit does not signal: its resizes, which move the clear
    // button, and the Escape key.
    m_edit->installEventFilter(this);

    style::setStyleName(m_clear, "clear");
    m_clear->setText(QStringLiteral("✕"));
    m_clear->setToolTip(QStringLiteral("Clear (Esc)"));
    m_clear->setAccessibleName(QStringLiteral("Clear"));
    m_clear->setFont(style::font(style::look("clear").text));
    m_clear->setCursor(Qt::ArrowCursor);
    // Without focus of its own, a click on the button leaves the caret in the field, ready for the
    // next filter text.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setFixedSize(18, 18);
    m_clear->hide();

    // textEdited fires for the user's typing but not for setText() or clear(), so code that fills
    // the field does not trigger changed() through this connection.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        syncClearButton();
        Q_EMIT changed(text);
    });
    connect(m_clear, &QToolButton::clicked, this, [this] { empty(); });
}

QString FilterBox::text() const
{
    return m_edit->text();
}

// Fills the field without emitting changed(); a caller that needs the filter applied has to do so
// itself. The button is synced by hand, since textEdited stays quiet here.
void FilterBox::setText(const QString& text)
{
    m_edit->setText(text);
    syncClearButton();
}

// clear() does not raise textEdited, so changed() is emitted here, and only if there was text to
// remove.
void FilterBox::empty()
{
    const bool had = !m_edit->text().isEmpty();
    m_edit->clear();
    syncClearButton();
    if (had)
        Q_EMIT changed(QString());
}

void FilterBox::syncClearButton()
{
    m_clear->setVisible(!m_edit->text().isEmpty());
    placeClearButton();
}

// Sits 4 px from the right edge, centred vertically: in a field 200 wide and 28 high, the 18 px
// button lands at x 178, y 5.
void FilterBox::placeClearButton()
{
    m_clear->move(m_edit->width() - m_clear->width() - 4, (m_edit->height() - m_clear->height()) / 2);
}

bool FilterBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::Resize) {
            placeClearButton();
        } else if (event->type() == QEvent::KeyPress &&
                   static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Escape empties the field and gives up the focus. Unlike empty(), it emits changed()
            // even if the field was already empty. Returning true consumes the key, so the line
            // edit and its parents, such as a dialog that closes on Escape, do not see it.
            m_edit->clear();
            syncClearButton();
            m_edit->clearFocus();
            Q_EMIT changed(QString());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- Avatar ----------------------------------------------------------------

void paintAvatar(QPainter& painter, const QRectF& rect, const AvatarLook& look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.fill);
    painter.drawEllipse(rect);
    painter.restore();
    // The letters take 42 % of the circle's height, rounded to the nearest half: a height of 26
    // gives 10.92, which becomes 11.
    style::TextStyle text{std::round(rect.height() * 0.42 * 2) / 2, 600};
    style::drawText(painter, rect, Qt::AlignCenter, look.letters, text, style::colour("white"));
}

Avatar::Avatar(const AvatarLook& look, int size, QWidget* parent) : QWidget(parent), m_look(look)
{
    setFixedSize(size, size);
    setToolTip(look.name);
}

void Avatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintAvatar(painter, QRectF(rect()), m_look);
}

// --- StatCard --------------------------------------------------------------

StatCard::StatCard(const QString& key, const QString& value, QWidget* parent)
    : QFrame(parent), m_key(new Label(key, "stat-k", {}, this)), m_value(new Label(value, "stat-v", {}, this))
{
    // Makes the frame read as a group, for which the accessible name set next supplies the title.
    installCardAccessible();
    setAccessibleName(key);
    style::setStyleName(this, "stat");
    setMinimumWidth(140);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 13, 15, 13);
    layout->setSpacing(3);
    layout->addWidget(m_key);
    layout->addWidget(m_value);
}

// The label does the rest: it skips an equal value, asks for a new layout and announces the
// changed text.
void StatCard::setValue(const QString& value)
{
    m_value->setText(value);
}

// --- Bar -------------------------------------------------------------------

Bar::Bar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(7);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Fractions outside 0 to 1 are clamped, so a total over its limit shows as a full bar and does not
// paint past the end.
void Bar::setFill(qreal fraction, const QColor& colour)
{
    m_fraction = std::clamp<qreal>(fraction, 0, 1);
    m_colour = colour;
    update();
}

void Bar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style::colour("bar-track"));
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
    // A zero share or an invalid colour leaves the bare track. The width scales with the widget,
    // so 0.25 of a 200 px bar fills 50 px and a resize needs no new call.
    if (m_fraction > 0 && m_colour.isValid()) {
        painter.setBrush(m_colour);
        painter.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), 4, 4);
    }
}

// --- Field, hours input, card, empty state -----------------------------------

Field::Field(const QString& label, QWidget* parent)
    : QWidget(parent), m_label(new Label(label, "field-label", {}, this)), m_input(new QLineEdit(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_label);
    layout->addWidget(m_input, 1);
    // The label beside the input is a separate widget, so its text is repeated as the input's name
    // for a screen reader to announce on focus.
    m_input->setAccessibleName(label);
    style::setStyleName(m_input, "field-input");
    m_input->setFont(style::font({12}));
}

QLineEdit* makeHoursInput(QWidget* parent)
{
    auto* input = new QLineEdit(parent);
    style::setStyleName(input, "hours-in");
    input->setFont(style::font({12}));
    input->setAlignment(Qt::AlignCenter);
    input->setFixedWidth(52);
    return input;
}

Card::Card(const QString& heading, const QString& paragraph, QWidget* parent) : QFrame(parent)
{
    installCardAccessible();
    setAccessibleName(heading);
    style::setStyleName(this, "card");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(0);
    layout->addWidget(new Label(heading, "card-head", {}, this));
    layout->addSpacing(4);
    if (!paragraph.isEmpty()) {
        layout->addWidget(new Label(paragraph, "card-p", {}, this));
        layout->addSpacing(12);
    }
    // The body is a layout of its own below the heading, so its 8 px spacing applies to the
    // controls added later and not to the heading, whose gaps are set explicitly above.
    m_body = new QVBoxLayout;
    m_body->setSpacing(8);
    layout->addLayout(m_body);
}

EmptyState::EmptyState(const QString& text, QWidget* parent)
    : QWidget(parent), m_column(new QVBoxLayout(this)), m_label(new Label(text, "empty", {}, this))
{
    m_column->setSpacing(8);
    m_column->addStretch(1);
    m_label->setAlignment(Qt::AlignCenter);
    // The whole width, its lines centred: a label placed by alignment keeps
    // the height of one line, and a longer text would be cut.
    m_column->addWidget(m_label);
    m_column->addStretch(1);
}

void EmptyState::addWidget(QWidget* widget)
{
    // Inserts before the closing stretch, which keeps the group centred and the widgets in the
    // order added. At first the column holds stretch, label, stretch, so the first widget goes to
    // index 2 and the next to index 3.
    m_column->insertWidget(m_column->count() - 1, widget, 0, Qt::AlignHCenter);
}

// --- Table -----------------------------------------------------------------

Table::Table(std::vector<Column> columns, QWidget* parent)
    : QWidget(parent), m_columns(std::move(columns)), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    auto* head = new QWidget(this);
    style::setStyleName(head, "thead");
    auto* headLayout = new QHBoxLayout(head);
    headLayout->setContentsMargins(0, 0, 0, 0);
    headLayout->setSpacing(0);
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        auto* label = new Label(m_columns[i].title, "th");
        label->setElide(true);
        if (m_columns[i].numeric)
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Header and body cells go through the same holder with the same stretch rule, which is
        // what lines the columns up, as there is no shared grid.
        headLayout->addWidget(makeCellHolder(label, int(i), true), m_columns[i].width > 0 ? 0 : 1);
    }
    m_layout->addWidget(head);
}

// Wraps a cell in a padded holder that alone decides the column's width, so a cell's content
// cannot push its column out of line with the others. The column index is checked by at(), which
// throws if it is out of range.
QWidget* Table::makeCellHolder(QWidget* cell, int column, bool head)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(10, head ? 6 : 9, 10, head ? 6 : 9);
    layout->setSpacing(6);
    const Column& c = m_columns.at(std::size_t(column));
    // A null cell leaves an empty holder that still takes up its column. Numeric cells keep their
    // own width at the right edge, while others fill the holder's width.
    if (cell)
        layout->addWidget(cell, 1, c.numeric ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignVCenter);
    // A positive width is fixed. The rest ignore their content's size hint and carry stretch 1, so
    // they share the remaining space equally: with 500 px left over and two such columns, each
    // gets 250.
    if (c.width > 0)
        holder->setFixedWidth(c.width);
    else
        holder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    holder->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    return holder;
}

// Takes ownership of the cells through the layouts they are put in. A list shorter than the
// columns is padded with empty holders; cells beyond the last column are not used, so they stay
// with the caller.
QWidget* Table::addRow(const std::vector<QWidget*>& cells)
{
    auto* row = new QWidget(this);
    style::setStyleName(row, "tr");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        QWidget* cell = i < cells.size() ? cells[i] : nullptr;
        layout->addWidget(makeCellHolder(cell, int(i), false), m_columns[i].width > 0 ? 0 : 1);
    }
    // Clicks are picked up by the filter, so the row can be a plain QWidget and the table reports
    // its index.
    row->installEventFilter(this);
    m_layout->addWidget(row);
    m_rows.push_back(row);
    return row;
}

// One widget across the full width, with no column holders. It joins m_rows like an ordinary row,
// so it counts in the indexes rowClicked() reports.
QWidget* Table::addSpanningRow(QWidget* content)
{
    auto* row = new QWidget(this);
    style::setStyleName(row, "tr");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 9, 10, 9);
    layout->addWidget(content);
    row->installEventFilter(this);
    m_layout->addWidget(row);
    m_rows.push_back(row);
    return row;
}

// Makes a cell for addRow() but does not add it: the label has no parent until a holder takes it.
Label* Table::textCell(const QString& text, int column, const QString& variant) const
{
    const bool numeric = m_columns.at(std::size_t(column)).numeric;
    QString v = variant;
    // The variant is a list of words separated by spaces, and "num" is added only if it is not
    // already one of them: "dim" becomes "dim num", and an empty variant becomes "num" once
    // trimmed.
    if (numeric && !v.split(QLatin1Char(' ')).contains(QStringLiteral("num")))
        v = (v + QStringLiteral(" num")).trimmed();
    auto* label = new Label(text, "td", v);
    label->setElide(true);
    if (numeric)
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Deleting a row also deletes its cells and takes it out of the layout. The header is not in
// m_rows, so it stays, and the next row added gets index 0 again.
void Table::clearRows()
{
    for (QWidget* row : m_rows)
        delete row;
    m_rows.clear();
}

bool Table::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* row = qobject_cast<QWidget*>(watched);
        // The position is in the row's coordinates, so dragging off the row before letting go
        // cancels the click. A release that a cell's own control accepts does not propagate to the
        // row, so pressing a button in a cell is not also a row click.
        if (mouse->button() == Qt::LeftButton && row && row->rect().contains(mouse->position().toPoint())) {
            const auto it = std::find(m_rows.begin(), m_rows.end(), row);
            // The index is looked up at click time and not stored with the row, so it matches the
            // current order of m_rows.
            if (it != m_rows.end())
                Q_EMIT rowClicked(int(it - m_rows.begin()));
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- Questions ---------------------------------------------------------------

QuestionDialog::QuestionDialog(const Question& question, QWidget* parent)
    : QDialog(parent), m_message(new Label(question.message, "dialog", {}, this)),
      m_verb(new Button(question.verb,
                        question.destructive ? QStringLiteral("danger") : QStringLiteral("primary"), this))
{
    style::setStyleName(this, "surface");
    setWindowTitle(question.title);
    setModal(true);
    setAccessibleName(question.title);
    setAccessibleDescription(question.message);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 20, 22, 18);
    column->setSpacing(14);
    // The explicit name also keeps Label from sending name changes of its own for this text.
    m_message->setAccessibleName(question.message);
    m_message->setMinimumWidth(340);
    m_message->setMaximumWidth(460);
    column->addWidget(m_message);
    // The input exists only for questions that carry a text, even an empty one; the present text
    // starts out selected, so typing replaces it.
    if (question.text) {
        m_input = new QLineEdit(*question.text, this);
        style::setStyleName(m_input, "field-input");
        m_input->setFont(style::font({12.5}));
        m_input->setAccessibleName(question.message);
        m_input->selectAll();
        column->addWidget(m_input);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    if (!question.cancel.isEmpty()) {
        m_cancel = new Button(question.cancel, {}, this);
        buttons->addWidget(m_cancel);
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    if (!question.alternative.isEmpty()) {
        m_alternative = new Button(question.alternative, {}, this);
        buttons->addWidget(m_alternative);
        // Closes with a code of its own, so ask() can tell this button from accept and reject.
        connect(m_alternative, &QPushButton::clicked, this, [this] { done(AlternativeTaken); });
    }
    buttons->addWidget(m_verb);
    column->addLayout(buttons);
    connect(m_verb, &QPushButton::clicked, this, &QDialog::accept);

    // Enter presses the focused button, or from the field the default one;
    // both start on the safe one.
    Button* safe = question.destructive && m_cancel ? m_cancel : m_verb;
    safe->setDefault(true);
    if (m_input) {
        // Text of spaces alone keeps the verb disabled. The first call below covers the starting
        // text, for which textChanged has already fired, before the connection was made.
        const auto needText = [this] { m_verb->setEnabled(!m_input->text().trimmed().isEmpty()); };
        connect(m_input, &QLineEdit::textChanged, this, needText);
        needText();
        m_input->setFocus();
    } else {
        safe->setFocus();
    }
    // Wrapped to the message's width, with the height that width needs, and
    // held there: a window that may be resized gets a window manager's
    // resize handle along its bottom edge, a strip in the manager's colours.
    adjustSize();
    setFixedSize(size());
}

// Blocks until the dialog closes. Escape or closing the window rejects it, so both count as a no.
bool confirm(QWidget* parent, const Question& question)
{
    QuestionDialog dialog(question, parent);
    return dialog.exec() == QDialog::Accepted;
}

// Anything but the verb and the alternative, closing the window included, comes back as
// Answer::Back.
Answer ask(QWidget* parent, const Question& question)
{
    QuestionDialog dialog(question, parent);
    const int result = dialog.exec();
    return result == QDialog::Accepted                  ? Answer::Verb
           : result == QuestionDialog::AlternativeTaken ? Answer::Alternative
                                                        : Answer::Back;
}

// Takes the question by value so a missing text can be filled in: without one the dialog would
// build no input, and input() would have nothing to read. An empty optional means the user backed
// out; otherwise the text is returned as typed, outer spaces included.
std::optional<QString> askText(QWidget* parent, Question question)
{
    if (!question.text)
        question.text = QString();
    QuestionDialog dialog(question, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.input()->text();
}

// With cancel emptied and no alternative set, the dialog shows a single button. How it is closed
// makes no difference, so the result is dropped.
void tell(QWidget* parent, const QString& message, const QString& title, const QString& button)
{
    Question notice;
    notice.message = message;
    notice.verb = button;
    notice.cancel.clear();
    notice.title = title;
    QuestionDialog dialog(notice, parent);
    dialog.exec();
}

// The scroll area takes ownership of the content and resizes it to the viewport. It scrolls
// vertically only, so the content has to cope with the width it is given.
QScrollArea* makeScroll(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    markAsLayout(scroll);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

// Turns a key into the next index in a list of count items. A step past either end stays on the
// end item and still returns an index: Down on 4 of 5 gives 4. An empty optional means the key is
// not a list key or the list is empty. A current of -1, for no item yet, moves to 0 with Down.
std::optional<int> listStep(int key, int current, int count, Qt::Orientation along)
{
    // Also guards the clamp at the end, which needs its upper bound, count - 1, to be no lower
    // than 0.
    if (count <= 0)
        return std::nullopt;
    const bool across = along == Qt::Horizontal;
    int to = current;
    if (key == (across ? Qt::Key_Left : Qt::Key_Up))
        to = current - 1;
    else if (key == (across ? Qt::Key_Right : Qt::Key_Down))
        to = current + 1;
    else if (key == Qt::Key_Home)
        to = 0;
    else if (key == Qt::Key_End)
        to = count - 1;
    else
        return std::nullopt;
    return std::clamp(to, 0, count - 1);
}

bool isActivationKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

} // namespace ht
