#pragma once

#include "areas/node_picker.h"
#include "state/ui/store_provider.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QLineEdit;

namespace ht {

// The floating panel that finds a task or an area by typing, understands
// slash paths ("Orchard/Block A/Pruning") and creates missing areas and a
// new task on the spot.
//
// What it needs: an anchor widget built inside a StoreProvider and the
// rectangle of the element it is opened on, in the anchor's coordinates (a
// third cell of the board, the close-out editor's add-line button). The
// panel floats over the provider, placed below that element (above it near
// the bottom edge) and follows it when the window is resized or anything
// scrolls. It reads the state and emits its creations ("area.added",
// "task.added") through the store; they add no undo step.
//
// What it reports: `onPick` once with the id of the chosen or newly created
// node; `onCancel` when dismissed by Escape anywhere or a press outside the
// panel (the key or press then acts as usual). After either, the opener
// closes it; deleting it from inside a handler is safe.
class NodePicker final : public QWidget
{
    Q_OBJECT
public:
    struct Props
    {
        std::function<void(const std::string& nodeId)> onPick;
        std::function<void()> onCancel;
        QString placeholder; // empty: "Task, or Area/Task…"
        // What the picker is for, as its field is named to a screen reader
        // ("Task for Mandla Shabalala, Start → tea"); empty: "Task or area".
        QString title;
        std::optional<std::string> defaultAreaId; // parent offered first for a task typed without a slash
    };

    static constexpr int panelWidth = 300;

    NodePicker(QWidget* anchor, const QRectF& element, Props props);
    ~NodePicker() override;

    // The element moved inside its anchor (the anchor relaid itself out).
    void setElement(const QRectF& element);

    // ---- For tests and the opener ----
    QLineEdit* textField() const { return m_field; }
    QComboBox* parentBox() const { return m_parentBox; }
    const NodePickerModel& model() const { return m_model; }
    // Where a row lies in the panel: options by index, then the create row.
    QRectF rowRect(int row) const;
    QRectF scopeRect() const { return m_scopeRect; }
    // The visible part of the option list ("No matching task." lies there).
    QRectF listRect() const { return m_listRect; }
    // The scope line as one text: "in Orchard · Tab completes · / descends".
    QString scopeText() const;
    // The create row as one text: "Create area “Block C” in Orchard".
    QString createText() const;
    bool showsNoMatch() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void stateChanged();
    void textEdited(const QString& text);
    // Lays the panel out for the current rows and places it against the element.
    void refresh();
    void relayout();
    void place();
    void fillParentBox();
    void run(PickerAction action);
    void pick(const std::string& nodeId);
    void cancel();
    int rowAt(const QPointF& point) const;
    void scrollToHighlight();

    Props m_props;
    QPointer<QWidget> m_anchor;
    QRectF m_element;
    QWidget* m_host = nullptr; // the StoreProvider the panel floats over
    Store& m_store;
    const Clock& m_clock;
    StoreSubscription m_subscription;
    NodePickerModel m_model;
    bool m_done = false; // onPick or onCancel went out

    QLineEdit* m_field = nullptr;
    QComboBox* m_parentBox = nullptr;
    QRectF m_scopeRect;
    QRectF m_listRect; // the visible part of the option list
    QRectF m_createRect;
    qreal m_scroll = 0;
};

} // namespace ht
