/*
 * Exercises TDataList, a list that makes its own records: Add hands out a pointer to a zeroed one,
 * and the caller fills it in place. The tests follow records through reordering, copying and
 * removal, with a clear handler given at construction, set later or passed to Release. The
 * handlers write to local counters and vectors, from which the tests read when and in what order
 * records were cleared.
 */
#include "foundation/containers/data_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace foundation;

namespace {

struct Record {
    int id;
    char text[12];
    double weight;
};

bool allZero(const Record* r)
{
    // Looks at each byte of the record, padding included, so a field added to Record is covered
    // without a change here.
    const auto* bytes = reinterpret_cast<const unsigned char*>(r);
    for (std::size_t i = 0; i < sizeof(Record); ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

TEST(DataList, AddGivesZeroRecords)
{
    TDataList<Record> list;
    for (int i = 0; i < 3; ++i) {
        Record* r = list.Add();
        EXPECT_TRUE(allZero(r));
        r->id = i + 1;
    }
    EXPECT_EQ(list.Count(), 3);
    // Indexes start at 0, so the third record sits at 2 and Count itself is already out of range.
    EXPECT_EQ(list.GetItem(2)->id, 3);
    EXPECT_THROW(list.GetItem(3), EListError);
    EXPECT_THROW(list.GetItem(-1), EListError);
}

TEST(DataList, ClearCallbackRunsOncePerRecordInOrder)
{
    std::vector<int> cleared;
    TDataList<Record> list(TDataList<Record>::TClearDataRef([&](Record* r) { cleared.push_back(r->id); }));
    for (int i = 1; i <= 4; ++i)
        list.Add()->id = i;

    list.Delete(1);
    EXPECT_EQ(cleared, std::vector<int>{2});
    EXPECT_EQ(list.Count(), 3);

    // With id 2 gone the list holds 1, 3, 4, so index 1 now means the record with id 3.
    Record* third = list.GetItem(1);
    list.Remove(third);
    Record stranger{};
    list.Remove(&stranger);  // not in the list: nothing
    EXPECT_EQ(cleared, (std::vector<int>{2, 3}));

    // 1 and 4 are left; the new 5 goes last, and Clear reports 1, 4, 5 in list order.
    list.Add()->id = 5;
    list.Clear();
    EXPECT_EQ(cleared, (std::vector<int>{2, 3, 1, 4, 5}));
    EXPECT_EQ(list.Count(), 0);
}

TEST(DataList, DeleteClearsBeforeTheRecordIsFreedAndOutOfTheList)
{
    TDataList<std::string> list;
    qsizetype countSeen = -1;
    std::string valueSeen;
    list.setOnDestroyData([&](std::string* s) {
        countSeen = list.Count();
        valueSeen = *s;  // still readable: not yet freed (ASan would object)
    });
    *list.Add() = "first";
    *list.Add() = "second";
    list.Delete(0);
    EXPECT_EQ(countSeen, 1);
    EXPECT_EQ(valueSeen, "first");
}

TEST(DataList, EventTakesPrecedenceOverReference)
{
    int events = 0;
    int refs = 0;
    {
        TDataList<Record> list(TDataList<Record>::TClearDataRef([&](Record*) { ++refs; }));
        list.setOnClearData([&](TDataList<Record>& sender, Record*) {
            EXPECT_EQ(&sender, &list);
            ++events;
        });
        list.Add();
        list.Add();
        list.Delete(0);
    }  // the destructor clears the rest
    // One event comes from Delete(0) and one from the destructor; the reference given at
    // construction stays unused.
    EXPECT_EQ(events, 2);
    EXPECT_EQ(refs, 0);

    TDataList<Record> released;
    released.Add();
    released.Release([&](Record*) { ++refs; });
    EXPECT_EQ(refs, 1);
    EXPECT_EQ(released.Count(), 0);
}

TEST(DataList, AssignAppendsCopies)
{
    TDataList<Record> source;
    for (int i = 1; i <= 3; ++i) {
        Record* r = source.Add();
        r->id = i * 10;
        std::strcpy(r->text, "src");
        r->weight = i / 2.0;
    }
    TDataList<Record> target;
    target.Add()->id = 1;
    target.Add()->id = 2;

    target.Assign(source);
    ASSERT_EQ(target.Count(), 5);
    EXPECT_EQ(target.GetItem(0)->id, 1);
    for (qsizetype i = 0; i < 3; ++i) {
        // Field by field: a double's bytes need not be its value's only form.
        const Record& copy = *target.GetItem(i + 2);
        const Record& original = *source.GetItem(i);
        EXPECT_EQ(copy.id, original.id);
        // The unused tail of text can be compared too, since Add zeroed the source record before
        // "src" was written.
        EXPECT_EQ(std::memcmp(copy.text, original.text, sizeof(Record::text)), 0);
        EXPECT_EQ(copy.weight, original.weight);
        EXPECT_NE(target.GetItem(i + 2), source.GetItem(i));
    }

    // With a copy callback the new record arrives still zeroed and the callback does the filling:
    // ids 10, 20, 30 become -10, -20, -30 at indexes 5 to 7.
    std::vector<std::pair<int, bool>> copies;
    target.Assign(source, [&](const Record* from, Record* to) {
        copies.emplace_back(from->id, allZero(to));
        to->id = -from->id;
    });
    EXPECT_EQ(copies, (std::vector<std::pair<int, bool>>{{10, true}, {20, true}, {30, true}}));
    EXPECT_EQ(target.GetItem(7)->id, -30);
}

TEST(DataList, ReorderKeepsRecordAddresses)
{
    TDataList<Record> list;
    std::vector<Record*> added;
    for (int id : {3, 1, 2})
        (added.emplace_back(list.Add()))->id = id;

    list.Sort([](const Record* a, const Record* b) { return a->id - b->id; });
    // Ids were added as 3, 1, 2, so ascending order visits added[1], added[2], added[0]: the same
    // pointers, rearranged.
    std::vector<Record*> walked(list.begin(), list.end());
    EXPECT_EQ(walked, (std::vector<Record*>{added[1], added[2], added[0]}));

    list.Move(0, 2);
    // Move(0, 2) turns ids 1, 2, 3 into 2, 3, 1; exchanging the ends then gives 1, 3, 2.
    EXPECT_EQ(list.GetItem(2), added[1]);
    list.Exchange(0, 2);
    EXPECT_EQ(list.GetItem(0), added[1]);
    EXPECT_THROW(list.Move(0, 3), EListError);
    EXPECT_EQ(list.Count(), 3);  // a refused move loses nothing
}

}  // namespace
