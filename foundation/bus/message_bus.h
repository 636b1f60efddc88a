/*
 * Keeps an ordered subscriber list for each subject and, apart from that, a dispose routine per
 * subject. A subscriber is a shared client object or one of two kinds of callback, all held in one
 * record type, so a single list keeps their order of subscription. The removal helpers take a
 * predicate over that record and need not know how a caller identifies its subscription.
 */
#pragma once
// The message bus: subscriber lists per subject and the registry of dispose
// routines. Window's thread only; no locks.

#include "foundation/bus/bus_interfaces.h"

#include <QHash>
#include <QList>

namespace foundation {

class TMessageBus final : public IMessageBusEx {
public:
    TMessageBus() = default;
    TMessageBus(const TMessageBus&) = delete;
    TMessageBus& operator=(const TMessageBus&) = delete;

    void Publish(const QString& subject, const QVariant& data) override;
    void Subscribe(const QStringList& subjects, std::shared_ptr<IMessageBusClient> client) override;
    void Unsubscribe(const QStringList& subjects, const std::shared_ptr<IMessageBusClient>& client) override;
    void Unsubscribe(const std::shared_ptr<IMessageBusClient>& client) override;

    void Inscribe(const QString& subject, TDisposeRecordRef dispose) override;
    void Publish(const QString& subject, void* data, bool freeData) override;
    void Subscribe(const QString& subject, TMessageBusClientDataEvent event, TDisposeRecordRef dispose) override;
    void Publish(const QString& subject) override;
    // A QVariantList matches this overload exactly; without it the list would convert to one
    // QVariant.
    void Publish(const QString& subject, const QVariantList& data) override;
    void Subscribe(const QStringList& subjects, TMessageBusClientEvent event) override;
    void Subscribe(const QString& subject, TMessageBusClientEvent event) override;
    void Unsubscribe(const QStringList& subjects, const void* client) override;
    void Unsubscribe(const QString& subject, const void* client) override;
    void Unsubscribe(const void* client) override;
    void Unsubscribe(const TMessageBusClientEvent& event) override;
    std::shared_ptr<IOutputValue> CreateOutputValue() override;
    std::shared_ptr<IOutputValue> CreateOutputValue(const QVariant& defaultValue) override;

private:
    enum class TClientType { ctClient, ctEvent, ctDataEvent };
    struct TSubscriber {
        TClientType ClientType = TClientType::ctEvent;
        // Shared ownership: the client stays alive while its entry is listed, even after the
        // subscribing code drops its own pointer.
        std::shared_ptr<IMessageBusClient> Client;
        TMessageBusClientEvent ClientEvent;
        TMessageBusClientDataEvent ClientDataEvent;
    };
    using Matcher = std::function<bool(const TSubscriber&)>;

    void addSubscriber(const QString& subject, TSubscriber subscriber);
    // Taking out a subject's last subscriber must also drop the subject, or the rule on m_events
    // breaks.
    void removeFirst(const QString& subject, const Matcher& matches);
    void removeFromEverySubject(const Matcher& matches);
    // Const, so it can look up a routine but not change the registry.
    void releaseData(const QString& subject, void* data) const;

    // Subject -> subscribers in the order of subscription; a subject is here
    // only while it has subscribers.
    QHash<QString, QList<TSubscriber>> m_events;
    // Case-folded subject -> dispose routine.
    QHash<QString, TDisposeRecordRef> m_inscribeData;
};

}  // namespace foundation
