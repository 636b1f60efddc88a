/*
 * Dispatches publications synchronously to subscribers kept in one list per subject, in the order
 * they were added. Clients, variant callbacks and pointer callbacks share that list, and each kind
 * of Publish picks out the entries it can call. Dispose routines sit in a separate table under
 * case-folded subjects and outlive the subscriptions that brought them. Removal goes through
 * removeFirst, which takes at most one entry per subject. Nothing here locks, so calls must stay
 * on one thread.
 */
#include "foundation/bus/message_bus.h"

#include <cstdlib>

namespace foundation {

namespace {

// Borrowed pointer: the owner must set it back to null before the bus goes away.
IMessageBusEx* g_programBus = nullptr;

// Holds the last value written, so a publisher reads back its default when no subscriber replied.
class TOutputValue final : public IOutputValue {
public:
    explicit TOutputValue(QVariant value) : m_value(std::move(value)) {}
    QVariant GetValue() const override { return m_value; }
    void SetValue(const QVariant& value) override { m_value = value; }

private:
    QVariant m_value;
};

}  // namespace

IMessageBusEx* programMessageBus()
{
    return g_programBus;
}
void setProgramMessageBus(IMessageBusEx* bus)
{
    g_programBus = bus;
}

void TMessageBus::addSubscriber(const QString& subject, TSubscriber subscriber)
{
    // The first subscription creates the list. Duplicates are kept: subscribing twice means being
    // called twice, and takes two removals to undo.
    m_events[subject].append(std::move(subscriber));
}

void TMessageBus::Subscribe(const QStringList& subjects, std::shared_ptr<IMessageBusClient> client)
{
    for (const QString& subject : subjects) {
        TSubscriber s;
        s.ClientType = TClientType::ctClient;
        s.Client = client;
        addSubscriber(subject, std::move(s));
    }
}

void TMessageBus::Subscribe(const QString& subject, TMessageBusClientDataEvent event, TDisposeRecordRef dispose)
{
    TSubscriber s;
    s.ClientType = TClientType::ctDataEvent;
    s.ClientDataEvent = std::move(event);
    addSubscriber(subject, std::move(s));
    // An empty routine must not be inscribed, as it would take the subject's only slot and block a
    // real one later.
    if (dispose)
        Inscribe(subject, std::move(dispose));
}

void TMessageBus::Subscribe(const QStringList& subjects, TMessageBusClientEvent event)
{
    for (const QString& subject : subjects)
        Subscribe(subject, event);
}

void TMessageBus::Subscribe(const QString& subject, TMessageBusClientEvent event)
{
    TSubscriber s;
    s.ClientType = TClientType::ctEvent;
    s.ClientEvent = std::move(event);
    addSubscriber(subject, std::move(s));
}

void TMessageBus::Inscribe(const QString& subject, TDisposeRecordRef dispose)
{
    // Folding makes "Item.Done" and "item.done" share one routine, although their subscribers stay
    // separate.
    const QString key = subject.toCaseFolded();
    if (!m_inscribeData.contains(key))
        m_inscribeData.insert(key, std::move(dispose));
}

void TMessageBus::Publish(const QString& subject, const QVariant& data)
{
    const auto found = m_events.constFind(subject);
    if (found == m_events.constEnd())
        return;
    // A handler may subscribe or unsubscribe while we dispatch: work on a
    // snapshot so the loop never reads a list that changed under it.
    const QList<TSubscriber> subscribers = found.value();
    for (const TSubscriber& s : subscribers) {
        if (s.ClientType == TClientType::ctClient)
            s.Client->Notify(subject, data);
        else if (s.ClientType == TClientType::ctEvent)
            s.ClientEvent(this, subject, data);
    }
}

void TMessageBus::Publish(const QString& subject)
{
    Publish(subject, QVariant());
}

void TMessageBus::Publish(const QString& subject, const QVariantList& data)
{
    // The explicit QVariant selects the variant overload; passing the list itself would call this
    // method again without end.
    Publish(subject, QVariant(data));
}

void TMessageBus::Publish(const QString& subject, void* data, bool freeData)
{
    // Only the dispatch is inside the try. A dispose routine that throws on the normal path is
    // thus not followed by a second release of the same data.
    try {
        const auto found = m_events.constFind(subject);
        if (found != m_events.constEnd()) {
            const QList<TSubscriber> subscribers = found.value();
            for (const TSubscriber& s : subscribers) {
                // Every data subscriber gets the same pointer, so none may free it or keep it when
                // freeData is set.
                if (s.ClientType == TClientType::ctDataEvent)
                    s.ClientDataEvent(this, subject, data);
            }
        }
    } catch (...) {
        if (freeData)
            releaseData(subject, data);
        throw;
    }
    if (freeData)
        releaseData(subject, data);
}

void TMessageBus::releaseData(const QString& subject, void* data) const
{
    // An inscribed routine is called even for null data and must accept it; std::free ignores
    // null.
    const auto found = m_inscribeData.constFind(subject.toCaseFolded());
    if (found != m_inscribeData.constEnd() && found.value())
        found.value()(data);
    else
        std::free(data);
}

void TMessageBus::removeFirst(const QString& subject, const Matcher& matches)
{
    const auto found = m_events.find(subject);
    if (found == m_events.end())
        return;
    QList<TSubscriber>& list = found.value();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (matches(list.at(i))) {
            list.removeAt(i);
            break;
        }
    }
    // Dropping the emptied list keeps subjects without subscribers out of the map.
    if (list.isEmpty())
        m_events.erase(found);
}

void TMessageBus::removeFromEverySubject(const Matcher& matches)
{
    // Iterates over a copy of the keys because removeFirst may erase the map entry. A client
    // subscribed twice to one subject and once to another keeps one subscription after this call.
    const QStringList subjects = m_events.keys();
    for (auto it = subjects.crbegin(); it != subjects.crend(); ++it)
        removeFirst(*it, matches);
}

namespace {

bool callbackBelongsTo(const auto& subscriber, const void* client)
{
    // Testing isAssigned first keeps a null client from matching an unset callback. Entries made
    // from an IMessageBusClient have neither callback, so they never match here.
    return (subscriber.ClientEvent.isAssigned() && subscriber.ClientEvent.object() == client) ||
           (subscriber.ClientDataEvent.isAssigned() && subscriber.ClientDataEvent.object() == client);
}

}  // namespace

void TMessageBus::Unsubscribe(const QStringList& subjects, const std::shared_ptr<IMessageBusClient>& client)
{
    // Callback entries have a null Client, so without the test of client a null argument would
    // remove one of them.
    for (const QString& subject : subjects)
        removeFirst(subject, [&](const TSubscriber& s) { return client && s.Client == client; });
}

void TMessageBus::Unsubscribe(const std::shared_ptr<IMessageBusClient>& client)
{
    removeFromEverySubject([&](const TSubscriber& s) { return client && s.Client == client; });
}

void TMessageBus::Unsubscribe(const QStringList& subjects, const void* client)
{
    for (const QString& subject : subjects)
        Unsubscribe(subject, client);
}

void TMessageBus::Unsubscribe(const QString& subject, const void* client)
{
    removeFirst(subject, [&](const TSubscriber& s) { return callbackBelongsTo(s, client); });
}

void TMessageBus::Unsubscribe(const void* client)
{
    removeFromEverySubject([&](const TSubscriber& s) { return callbackBelongsTo(s, client); });
}

void TMessageBus::Unsubscribe(const TMessageBusClientEvent& event)
{
    // Client and data-event entries carry an unassigned ClientEvent, which an unassigned argument
    // could otherwise match.
    if (!event.isAssigned())
        return;
    removeFromEverySubject([&](const TSubscriber& s) { return s.ClientEvent == event; });
}

std::shared_ptr<IOutputValue> TMessageBus::CreateOutputValue()
{
    return CreateOutputValue(QVariant());
}

std::shared_ptr<IOutputValue> TMessageBus::CreateOutputValue(const QVariant& defaultValue)
{
    return std::make_shared<TOutputValue>(defaultValue);
}

}  // namespace foundation
