/*
 * Widgets reach the shared store and clock by walking up their parent chain to the nearest
 * provider, so a widget must be parented under one before it asks. Subscriptions pair an
 * unsubscribe function with a shared flag that the registered callback checks before it calls the
 * listener.
 */
#include "state/ui/store_provider.h"

#include "log/event_log.h"
#include "state/store.h"

#include <QVBoxLayout>

#include <stdexcept>

namespace ht {

namespace {

const StoreProvider* providerOf(const QWidget* widget)
{
    // The walk starts at the widget itself, and a null widget goes straight to the throw.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (const auto* provider = qobject_cast<const StoreProvider*>(w))
            return provider;
    throw std::logic_error("useStore outside StoreProvider");
}

} // namespace

StoreProvider::StoreProvider(Store& store, const Clock& clock, QWidget* parent)
    : QWidget(parent), m_store(store), m_clock(clock)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void StoreProvider::setContent(QWidget* content)
{
    // The previous content is destroyed, not handed back; null then leaves the provider empty.
    delete m_content;
    m_content = content;
    if (content) {
        content->setParent(this);
        layout()->addWidget(content);
    }
}

Store& useStore(const QWidget* widget)
{
    return providerOf(widget)->store();
}

const Clock& useClock(const QWidget* widget)
{
    return providerOf(widget)->clock();
}

StoreSubscription::StoreSubscription(Store& store, std::function<void()> listener)
{
    subscribe([&store](std::function<void()> l) { return store.subscribe(std::move(l)); },
              std::move(listener));
}

StoreSubscription::StoreSubscription(EventLog& log, std::function<void()> listener)
{
    subscribe([&log](std::function<void()> l) { return log.subscribe(std::move(l)); }, std::move(listener));
}

void StoreSubscription::subscribe(const Subscribe& subscribe, std::function<void()> listener)
{
    m_alive = std::make_shared<bool>(true);
    // The callback holds the flag weakly and never the subscription itself, so moving the
    // subscription does not break it.
    m_unsubscribe = subscribe([alive = std::weak_ptr<bool>(m_alive), listener = std::move(listener)] {
        const auto flag = alive.lock();
        if (flag && *flag)
            listener();
    });
}

StoreSubscription::~StoreSubscription()
{
    reset();
}

StoreSubscription::StoreSubscription(StoreSubscription&& other) noexcept
    : m_alive(std::move(other.m_alive)), m_unsubscribe(std::move(other.m_unsubscribe))
{
    // A moved-from std::function has an unspecified state; clearing it keeps the other object's
    // destructor from unsubscribing.
    other.m_unsubscribe = nullptr;
}

StoreSubscription& StoreSubscription::operator=(StoreSubscription&& other) noexcept
{
    if (this != &other) {
        reset();
        m_alive = std::move(other.m_alive);
        m_unsubscribe = std::move(other.m_unsubscribe);
        other.m_unsubscribe = nullptr;
    }
    return *this;
}

void StoreSubscription::reset()
{
    // The flag drops first, so a notification arriving during or after the unsubscribe is ignored.
    if (m_alive)
        *m_alive = false;
    m_alive.reset();
    if (m_unsubscribe) {
        // Emptied before the call, so a nested reset finds nothing left to unsubscribe.
        auto unsubscribe = std::move(m_unsubscribe);
        m_unsubscribe = nullptr;
        unsubscribe();
    }
}

} // namespace ht
