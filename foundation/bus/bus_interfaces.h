#pragma once
// Publish/subscribe by subject text, used on the window's thread to tell
// loosely coupled parts of the program that something happened (for example
// "language.change"). Subjects compare case-sensitively; the registry of
// dispose routines for pointer publications ignores case.

#include "foundation/object_method.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

namespace foundation {

class IMessageBusEx;

// A subscriber object; nothing in the program implements it yet, but the bus
// takes one as a counted reference.
class IMessageBusClient {
public:
    virtual ~IMessageBusClient() = default;
    virtual void Notify(const QString& subject, const QVariant& data) = 0;
};

// Sender is the bus that publishes.
using TMessageBusClientEvent = ObjectMethod<void(IMessageBusEx* sender, const QString& subject, const QVariant& data)>;
using TMessageBusClientDataEvent = ObjectMethod<void(IMessageBusEx* sender, const QString& subject, void* data)>;

// Releases the data of a pointer publication.
using TDisposeRecordRef = std::function<void(void* data)>;

// A box a publisher can pass as data so that a subscriber writes a reply.
class IOutputValue {
public:
    virtual ~IOutputValue() = default;
    virtual QVariant GetValue() const = 0;
    virtual void SetValue(const QVariant& value) = 0;
};

class IMessageBus {
public:
    virtual ~IMessageBus() = default;

    // Calls the event and client subscribers of subject, in the order they
    // subscribed. A subscriber that throws stops the dispatch; the exception
    // reaches the caller.
    virtual void Publish(const QString& subject, const QVariant& data) = 0;
    virtual void Subscribe(const QStringList& subjects, std::shared_ptr<IMessageBusClient> client) = 0;
    // Removes the first subscription of client to each subject.
    virtual void Unsubscribe(const QStringList& subjects, const std::shared_ptr<IMessageBusClient>& client) = 0;
    virtual void Unsubscribe(const std::shared_ptr<IMessageBusClient>& client) = 0;
};

class IMessageBusEx : public IMessageBus {
public:
    using IMessageBus::Publish;
    using IMessageBus::Subscribe;
    using IMessageBus::Unsubscribe;

    // Registers the routine that releases the data of pointer publications of
    // subject; the first registration for a subject (ignoring case) stays.
    virtual void Inscribe(const QString& subject, TDisposeRecordRef dispose) = 0;
    // Calls the data-event subscribers of subject. With freeData the data is
    // then released, also when nobody subscribed or a subscriber threw:
    // through the inscribed routine, else with std::free (so data that has no
    // routine must come from std::malloc).
    virtual void Publish(const QString& subject, void* data, bool freeData) = 0;
    virtual void Subscribe(const QString& subject, TMessageBusClientDataEvent event, TDisposeRecordRef dispose) = 0;
    // Publishes a null variant.
    virtual void Publish(const QString& subject) = 0;
    // Publishes the list as one variant list, first element first.
    virtual void Publish(const QString& subject, const QVariantList& data) = 0;
    virtual void Subscribe(const QStringList& subjects, TMessageBusClientEvent event) = 0;
    virtual void Subscribe(const QString& subject, TMessageBusClientEvent event) = 0;
    // Remove the first subscription, to each subject, whose callback belongs
    // to client.
    virtual void Unsubscribe(const QStringList& subjects, const void* client) = 0;
    virtual void Unsubscribe(const QString& subject, const void* client) = 0;
    virtual void Unsubscribe(const void* client) = 0;
    // Removes, from every subject, the first subscription equal to event.
    virtual void Unsubscribe(const TMessageBusClientEvent& event) = 0;
    virtual std::shared_ptr<IOutputValue> CreateOutputValue() = 0;
    virtual std::shared_ptr<IOutputValue> CreateOutputValue(const QVariant& defaultValue) = 0;
};

// The program-wide bus, set by its owner (the project data module) for as
// long as the bus lives; null otherwise.
IMessageBusEx* programMessageBus();
void setProgramMessageBus(IMessageBusEx* bus);

}  // namespace foundation
