/*
 * Checks delivery, unsubscription and release of data on the message bus. Recorders subscribe with
 * member functions and write into one journal shared by the fixture, so a single comparison proves
 * who was called, in what order and with what. Publications come in two kinds, variants and raw
 * pointers, and reach only the callbacks of their kind. For pointers the publisher also says
 * whether the bus must release the data, which it does after dispatch through the routine
 * inscribed for the subject, or with free when there is none.
 */
#include "foundation/bus/message_bus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

using namespace foundation;

namespace {

// A subscriber that records what it received, in one shared journal so the
// order of calls across subscribers shows.
struct Recorder {
    QString name;
    // Not owned; the journal must outlive the recorder.
    QStringList* journal;
    // The call is written down before the exception leaves, so the journal also shows the handler
    // that failed.
    bool throws = false;

    void onEvent(IMessageBusEx*, const QString& subject, const QVariant& data)
    {
        // A null variant is spelled out, since its text would be empty and look like that of a
        // list.
        journal->append(name + ":" + subject + "=" + (data.isNull() ? QStringLiteral("null") : data.toString()));
        if (throws)
            throw std::runtime_error("handler failed");
    }
    void onData(IMessageBusEx*, const QString& subject, void* data)
    {
        // Every pointer published to a recorder has to point to an int.
        journal->append(name + ":" + subject + "@" + QString::number(*static_cast<int*>(data)));
        if (throws)
            throw std::runtime_error("handler failed");
    }
    void onOther(IMessageBusEx*, const QString&, const QVariant&) { journal->append(name + ":other"); }
};

// Subscribes as an object instead of a callback. It receives variant publications only.
struct Client final : IMessageBusClient {
    QStringList got;
    void Notify(const QString& subject, const QVariant& data) override { got.append(subject + "=" + data.toString()); }
};

class MessageBusTest : public ::testing::Test {
protected:
    TMessageBus bus;
    QStringList journal;
    // The recorders hold the address of the fixture's journal, and their own addresses identify
    // them when they unsubscribe.
    Recorder a{"a", &journal};
    Recorder b{"b", &journal};
    Recorder c{"c", &journal};
};

TEST_F(MessageBusTest, SubjectsAreCaseSensitive)
{
    bus.Subscribe(QStringLiteral("language.change"), TMessageBusClientEvent(&a, &Recorder::onEvent));
    // Differs from the subscribed subject only in case and therefore reaches nobody.
    bus.Publish(QStringLiteral("Language.Change"));
    EXPECT_TRUE(journal.isEmpty());
    bus.Publish(QStringLiteral("language.change"));
    EXPECT_EQ(journal, QStringList{"a:language.change=null"});
}

TEST_F(MessageBusTest, VariantAndPointerPublicationsReachOnlyTheirKind)
{
    bus.Subscribe(QStringLiteral("s"), TMessageBusClientEvent(&a, &Recorder::onEvent));
    // The last argument is the routine that releases published data; a null pointer means that
    // this subscription brings none.
    bus.Subscribe(QStringLiteral("s"), TMessageBusClientDataEvent(&b, &Recorder::onData), nullptr);
    auto client = std::make_shared<Client>();
    bus.Subscribe(QStringList{"s"}, client);

    bus.Publish(QStringLiteral("s"), QVariant(7));
    EXPECT_EQ(journal, QStringList{"a:s=7"});
    EXPECT_EQ(client->got, QStringList{"s=7"});

    journal.clear();
    int value = 5;
    // The bus must not release this data, as it is a local variable.
    bus.Publish(QStringLiteral("s"), &value, false);
    EXPECT_EQ(journal, QStringList{"b:s@5"});
    // Still the one entry from the variant before: clients do not hear of pointers.
    EXPECT_EQ(client->got.size(), 1);

    journal.clear();
    bus.Publish(QStringLiteral("s"), QVariantList{1, 2});
    EXPECT_EQ(journal, QStringList{"a:s="});  // a list has no single text
    EXPECT_EQ(client->got.size(), 2);
}

TEST_F(MessageBusTest, DisposeRegistryIgnoresCaseAndKeepsTheFirstRoutine)
{
    QStringList disposed;
    bus.Inscribe(QStringLiteral("MESSAGE.SHOW"), [&](void* p) {
        disposed.append("first");
        delete static_cast<int*>(p);
    });
    bus.Inscribe(QStringLiteral("message.show"), [&](void* p) {
        disposed.append("second");
        delete static_cast<int*>(p);
    });
    // The subscription is bound to this exact spelling, while both routines above count as one
    // name.
    bus.Subscribe(QStringLiteral("message.show"), TMessageBusClientDataEvent(&a, &Recorder::onData), nullptr);

    bus.Publish(QStringLiteral("message.show"), new int(3), true);
    EXPECT_EQ(journal, QStringList{"a:message.show@3"});
    EXPECT_EQ(disposed, QStringList{"first"});

    // No subscribers at all: the data is still released, through the routine.
    bus.Publish(QStringLiteral("Message.Show"), new int(4), true);
    // "Message.Show" matches no subscriber, because subjects are compared exactly there. It does
    // match the routine, which is found without regard to case, so the second int is deleted as
    // well.
    EXPECT_EQ(disposed, (QStringList{"first", "first"}));
}

TEST_F(MessageBusTest, DataWithoutRoutineIsReleasedWithFree)
{
    // The sanitizer reports a mismatched or missing release.
    void* data = std::malloc(16);
    // No routine is inscribed for this subject, so the block has to come from malloc; an object
    // made with new could not be handed over here.
    bus.Publish(QStringLiteral("nobody"), data, true);
}

TEST_F(MessageBusTest, SubscribeWithDisposeInscribesIt)
{
    int disposed = 0;
    // A routine passed while subscribing works like one that was inscribed separately.
    bus.Subscribe(QStringLiteral("s"), TMessageBusClientDataEvent(&a, &Recorder::onData), [&](void* p) {
        ++disposed;
        delete static_cast<int*>(p);
    });
    bus.Publish(QStringLiteral("s"), new int(1), true);
    EXPECT_EQ(disposed, 1);
}

TEST_F(MessageBusTest, ThrowingSubscriberStopsDispatchAndDataIsReleasedOnce)
{
    // The middle one of three fails, which shows both sides: the subscriber before it has run, the
    // one after it is not reached.
    b.throws = true;
    int disposed = 0;
    bus.Inscribe(QStringLiteral("s"), [&](void* p) {
        ++disposed;
        delete static_cast<int*>(p);
    });
    for (Recorder* r : {&a, &b, &c}) {
        bus.Subscribe(QStringLiteral("s"), TMessageBusClientEvent(r, &Recorder::onEvent));
        bus.Subscribe(QStringLiteral("s"), TMessageBusClientDataEvent(r, &Recorder::onData), nullptr);
    }
    EXPECT_THROW(bus.Publish(QStringLiteral("s"), QVariant(1)), std::runtime_error);
    EXPECT_EQ(journal, (QStringList{"a:s=1", "b:s=1"}));

    journal.clear();
    // The exception reaches the publisher in this case too, but not before the data has been
    // released. The count below would be 0 after a leak and 2 after a double release.
    EXPECT_THROW(bus.Publish(QStringLiteral("s"), new int(2), true), std::runtime_error);
    EXPECT_EQ(journal, (QStringList{"a:s@2", "b:s@2"}));
    EXPECT_EQ(disposed, 1);
}

TEST_F(MessageBusTest, HandlerSubscribedTwiceRunsTwiceAndLeavesOneAtATime)
{
    bus.Subscribe(QStringLiteral("s"), TMessageBusClientEvent(&a, &Recorder::onEvent));
    bus.Subscribe(QStringLiteral("s"), TMessageBusClientEvent(&a, &Recorder::onEvent));
    bus.Publish(QStringLiteral("s"), QVariant(1));
    EXPECT_EQ(journal.size(), 2);

    // Removes one callback of the object per call, so the second subscription stays and still
    // fires once.
    bus.Unsubscribe(QStringLiteral("s"), &a);
    journal.clear();
    bus.Publish(QStringLiteral("s"), QVariant(1));
    EXPECT_EQ(journal.size(), 1);

    bus.Unsubscribe(QStringLiteral("s"), &a);
    journal.clear();
    bus.Publish(QStringLiteral("s"), QVariant(1));
    EXPECT_TRUE(journal.isEmpty());
    bus.Unsubscribe(QStringLiteral("s"), &a);  // nothing left: no effect
}

TEST_F(MessageBusTest, UnsubscribeByEventMatchesMethodAndObject)
{
    for (const char* subject : {"x", "y"}) {
        bus.Subscribe(QString::fromLatin1(subject), TMessageBusClientEvent(&a, &Recorder::onEvent));
        bus.Subscribe(QString::fromLatin1(subject), TMessageBusClientEvent(&a, &Recorder::onOther));
        bus.Subscribe(QString::fromLatin1(subject), TMessageBusClientEvent(&b, &Recorder::onEvent));
    }
    // Object and method must both match: the other callback of the same recorder and the same
    // method of the other recorder stay, in both subjects.
    bus.Unsubscribe(TMessageBusClientEvent(&a, &Recorder::onEvent));
    bus.Publish(QStringLiteral("x"), QVariant(1));
    bus.Publish(QStringLiteral("y"), QVariant(2));
    EXPECT_EQ(journal, (QStringList{"a:other", "b:x=1", "a:other", "b:y=2"}));

    journal.clear();
    bus.Unsubscribe(&a);  // every subject, the first callback of a
    bus.Publish(QStringLiteral("x"), QVariant(1));
    // The recorder had one callback left per subject, so removing the first one silences it.
    EXPECT_EQ(journal, QStringList{"b:x=1"});
}

TEST_F(MessageBusTest, ClientUnsubscribesFromEverySubject)
{
    auto client = std::make_shared<Client>();
    auto other = std::make_shared<Client>();
    bus.Subscribe(QStringList{"x", "y"}, client);
    bus.Subscribe(QStringList{"x"}, other);
    bus.Unsubscribe(QStringList{"y"}, other);  // not subscribed there: no effect
    // The conversion to the interface type names the overload that takes a client and no list of
    // subjects.
    bus.Unsubscribe(std::shared_ptr<IMessageBusClient>(client));
    bus.Publish(QStringLiteral("x"), QVariant(1));
    bus.Publish(QStringLiteral("y"), QVariant(2));
    EXPECT_TRUE(client->got.isEmpty());
    EXPECT_EQ(other->got, QStringList{"x=1"});
}

// A handler that changes the subscriptions of the subject being published must
// not make the dispatch read a list that changed under it.
TEST_F(MessageBusTest, HandlerChangingSubscriptionsDuringDispatch)
{
    std::unique_ptr<Recorder> late = std::make_unique<Recorder>(Recorder{"late", &journal});
    // The lambda is registered with the recorder as its object, which is how unsubscribing by that
    // object finds it.
    bus.Subscribe(QStringLiteral("s"),
                  TMessageBusClientEvent(&a, [&](IMessageBusEx* sender, const QString&, const QVariant&) {
                      journal.append("a");
                      // The handler removes itself while it runs. The bus has to keep the callable
                      // alive until it returns, since the next lines still use its captures.
                      sender->Unsubscribe(&a);
                      sender->Unsubscribe(&b);
                      sender->Subscribe(QStringLiteral("s"), TMessageBusClientEvent(late.get(), &Recorder::onEvent));
                  }));
    bus.Subscribe(QStringLiteral("s"), TMessageBusClientEvent(&b, &Recorder::onEvent));
    bus.Subscribe(QStringLiteral("s"), TMessageBusClientEvent(&c, &Recorder::onEvent));

    bus.Publish(QStringLiteral("s"), QVariant(1));
    // The dispatch runs over the subscribers it started with.
    EXPECT_EQ(journal, (QStringList{"a", "b:s=1", "c:s=1"}));

    journal.clear();
    bus.Publish(QStringLiteral("s"), QVariant(2));
    // The changes show from the next publication on: two subscribers are gone, and the late one
    // comes last because it was added last.
    EXPECT_EQ(journal, (QStringList{"c:s=2", "late:s=2"}));
}

TEST_F(MessageBusTest, OutputValueCarriesAReply)
{
    auto reply = bus.CreateOutputValue(QVariant(QStringLiteral("none")));
    bus.Subscribe(QStringLiteral("ask"),
                  TMessageBusClientEvent(nullptr, [](IMessageBusEx*, const QString&, const QVariant& data) {
                      data.value<std::shared_ptr<IOutputValue>>()->SetValue(QStringLiteral("yes"));
                  }));
    EXPECT_EQ(reply->GetValue().toString(), QStringLiteral("none"));
    // The variant carries a copy of the shared pointer, not of the value, so what the handler sets
    // can be read here once Publish returns.
    bus.Publish(QStringLiteral("ask"), QVariant::fromValue(reply));
    EXPECT_EQ(reply->GetValue().toString(), QStringLiteral("yes"));
    // Without an initial value the reply starts out null.
    EXPECT_TRUE(bus.CreateOutputValue()->GetValue().isNull());
}

}  // namespace
