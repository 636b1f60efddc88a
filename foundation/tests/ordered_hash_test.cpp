/*
 * Runs a long random sequence of operations on an ordered hash and on a simple model side by side.
 * After each step the count and the value of the key just used must agree, and at the end the
 * whole order of keys is compared.
 */
#include "foundation/containers/value_hashes.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <utility>
#include <vector>

using namespace foundation;

namespace {

// Random adds, deletes, updates and positional reads against a plain vector
// kept in insertion order: the deferred packing must never show.
TEST(OrderedHash, MatchesAModelUnderRandomChanges)
{
    // The fixed seed repeats the same sequence on each run, so a failing step number can be
    // reproduced.
    QRandomGenerator random(20261216);
    TWideStringIntegerHash hash;
    std::vector<std::pair<QString, qint64>> model;
    auto inModel = [&](const QString& key) {
        return std::find_if(model.begin(), model.end(),
                            [&](const auto& e) { return e.first.compare(key, Qt::CaseInsensitive) == 0; });
    };

    for (int step = 0; step < 5000; ++step) {
        SCOPED_TRACE(step);
        // With 200 keys for 5000 steps, operations often meet a key that is present or was deleted
        // before.
        const QString key = QStringLiteral("Key%1").arg(random.bounded(200));
        // The upper-case spelling must reach the same entry, while the stored key keeps the
        // spelling it was added with.
        const QString spelled = random.bounded(2) ? key.toUpper() : key;
        switch (random.bounded(5)) {
        case 0:
        case 1: {
            const bool added = hash.Add(spelled, step);
            ASSERT_EQ(added, inModel(key) == model.end());
            // A refused Add must not touch the stored number, so the model stays as it is.
            if (added)
                model.emplace_back(spelled, step);
            break;
        }
        case 2:
            hash.Delete(spelled);
            if (auto it = inModel(key); it != model.end())
                model.erase(it);
            break;
        case 3:
            // An existing key keeps its place and spelling and only gets the new number; a missing
            // one is appended.
            hash.Update(spelled, -step);
            if (auto it = inModel(key); it != model.end())
                it->second = -step;
            else
                model.emplace_back(spelled, -step);
            break;
        case 4:
            // An empty model has no position to read.
            if (!model.empty()) {
                const qsizetype i = random.bounded(static_cast<int>(model.size()));
                ASSERT_EQ(hash.GetKey(i), model[static_cast<std::size_t>(i)].first);
                ASSERT_EQ(hash.GetNumber(i), model[static_cast<std::size_t>(i)].second);
            }
            break;
        }
        ASSERT_EQ(hash.Count(), static_cast<qsizetype>(model.size()));
        const auto it = inModel(key);
        // A missing key reads as 0, and so does a number stored in step 0; the count above tells
        // these apart.
        ASSERT_EQ(hash.Get(key), it == model.end() ? 0 : it->second);
    }
    for (std::size_t i = 0; i < model.size(); ++i)
        EXPECT_EQ(hash.GetKey(static_cast<qsizetype>(i)), model[i].first);
}

}  // namespace
