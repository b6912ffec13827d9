#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace ht {

class Clock;
class EventLog;
class Store;

// Makes the one Store (and the clock that gives "today") available to every
// view built inside it. The store and the clock must outlive the provider
// and everything in it.
class StoreProvider final : public QWidget
{
    Q_OBJECT
public:
    StoreProvider(Store& store, const Clock& clock, QWidget* parent = nullptr);

    Store& store() const { return m_store; }
    const Clock& clock() const { return m_clock; }
    // Puts the widget (the root view) in the provider, filling it.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

private:
    Store& m_store;
    const Clock& m_clock;
    QWidget* m_content = nullptr;
};

// The store of the provider that holds the widget. A view built outside
// every provider is a programming error: throws std::logic_error
// "useStore outside StoreProvider".
Store& useStore(const QWidget* widget);
const Clock& useClock(const QWidget* widget);

// A subscription to the store (or the log) that ends with its owner. Safe
// against a notification that reaches it after it ended.
class StoreSubscription final
{
public:
    StoreSubscription() = default;
    StoreSubscription(Store& store, std::function<void()> listener);
    StoreSubscription(EventLog& log, std::function<void()> listener);
    ~StoreSubscription();
    StoreSubscription(StoreSubscription&& other) noexcept;
    StoreSubscription& operator=(StoreSubscription&& other) noexcept;
    StoreSubscription(const StoreSubscription&) = delete;
    StoreSubscription& operator=(const StoreSubscription&) = delete;

    void reset();

private:
    using Subscribe = std::function<std::function<void()>(std::function<void()>)>;
    void subscribe(const Subscribe& subscribe, std::function<void()> listener);

    std::shared_ptr<bool> m_alive;
    std::function<void()> m_unsubscribe;
};

} // namespace ht
