/*
 * Exercises the registry of info names and the chains that hold data under them. Payloads are
 * stored on the heap under names whose dispose routine notes name and text, then deletes the
 * payload. The tests read that record to see what was disposed, when and in which order.
 */
#include "foundation/containers/custom_info.h"

#include <gtest/gtest.h>

#include <vector>

using namespace foundation;

namespace {

// The registries live for the process, so each test uses names of its own.

struct Payload {
    QString text;
};

// Shared by the tests in this process, so a test that reads it clears it first.
std::vector<QString>& disposedTexts()
{
    static std::vector<QString> texts;
    return texts;
}

void registerPayload(const QString& name)
{
    // The routine owns the payload once called, so it copies the text out before deleting.
    RegisterCustomInfoDispose(name, [](const QString& infoName, void* data) {
        auto* payload = static_cast<Payload*>(data);
        disposedTexts().push_back(infoName + QLatin1Char(':') + payload->text);
        delete payload;
    });
}

TEST(CustomInfo, NamesGetIncreasingNumbersAndAreFoundAgain)
{
    const int first = CustomInfoNameNumber("test_numbers_a");
    const int second = CustomInfoNameNumber("test_numbers_b");
    EXPECT_GT(first, 0);
    // Holds only while no other name is registered between the two calls.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(CustomInfoNameNumber("TEST_NUMBERS_A"), first);
    EXPECT_EQ(CustomInfoNameNumber(""), 0);
    EXPECT_EQ(CustomInfoName(second), "test_numbers_b");
    EXPECT_EQ(CustomInfoName(0), "");
}

TEST(CustomInfo, ReadingANewNameRegistersIt)
{
    TCustomInfo chain;
    const int before = CustomInfoNameNumber("test_read_before");
    EXPECT_EQ(GetCustomInfoData(&chain, "test_read_never_seen"), nullptr);
    EXPECT_EQ(CustomInfoNameNumber("test_read_never_seen"), before + 1);
}

TEST(CustomInfo, SetReplacesDisposesAndAppends)
{
    registerPayload("test_set_path");
    disposedTexts().clear();

    TCustomInfo chain;  // a fresh link without a name
    // The nameless link takes the first entry itself, hence FNext stays null.
    SetCustomInfoData(&chain, "test_set_path", new Payload{"one"});
    EXPECT_EQ(chain.FName, CustomInfoNameNumber("test_set_path"));
    EXPECT_EQ(chain.FNext, nullptr);

    SetCustomInfoData(&chain, "TEST_SET_PATH", new Payload{"two"});
    // The upper-case name hits the same entry, and the routine gets the name as first registered.
    EXPECT_EQ(disposedTexts(), std::vector<QString>{"test_set_path:one"});
    EXPECT_EQ(static_cast<Payload*>(GetCustomInfoData(&chain, "test_set_path"))->text, "two");

    int unowned = 42;  // no dispose routine: never touched
    SetCustomInfoData(&chain, "test_set_object", &unowned);
    ASSERT_NE(chain.FNext, nullptr);
    EXPECT_EQ(GetCustomInfoData(&chain, "test_set_object"), &unowned);

    // Setting the same data again must not dispose what stays stored.
    void* current = GetCustomInfoData(&chain, "test_set_path");
    SetCustomInfoData(&chain, "test_set_path", current);
    EXPECT_EQ(disposedTexts().size(), 1u);

    // The head is on the stack, so only its data and the links after it may go.
    FreeCustomInfo(&chain);
    EXPECT_EQ(disposedTexts(), (std::vector<QString>{"test_set_path:one", "test_set_path:two"}));
    EXPECT_EQ(chain.FNext, nullptr);
    EXPECT_EQ(unowned, 42);
}

TEST(CustomInfo, NewLinkAndDisposeByNumber)
{
    registerPayload("test_new_link");
    disposedTexts().clear();
    PCustomInfo link = NewCustomInfo("test_new_link", new Payload{"x"});
    EXPECT_EQ(link->FName, CustomInfoNameNumber("test_new_link"));
    TCustomInfoDispose::DisposeInfo(link->FName, nullptr);  // nothing for no data
    EXPECT_TRUE(disposedTexts().empty());
    FreeCustomInfo(link);
    // FreeCustomInfo leaves the head link to the caller, here one from NewCustomInfo.
    delete link;
    EXPECT_EQ(disposedTexts(), std::vector<QString>{"test_new_link:x"});
}

}  // namespace
