// A process that dies while committing must leave a file that opens as it was
// before the transaction or as it is after it. The write that fails is moved
// through every write of a transaction; after each failure the file is opened,
// compared with both states, repaired by the next writer and checked.

#include "platform/pst/ndb/node_database.h"
#include "platform/pst/ndb/write_transaction.h"
#include "platform/pst/tests/ndb_test_support.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace pst;
using namespace pst::ndb;
using ndb_test::contentOfSize;

namespace {

using Snapshot = std::map<std::uint32_t, std::pair<NbtEntry, NodeContent>>;

Snapshot snapshot(const File& file)
{
    NodeDatabase db(file);
    Snapshot out;
    for (const NbtEntry& e : db.listNodes())
        out[e.nid.value] = {e, db.readNode(e.nid)};
    return out;
}

bool sameNodes(const Snapshot& a, const Snapshot& b)
{
    if (a.size() != b.size())
        return false;
    for (const auto& [nid, v] : a) {
        auto it = b.find(nid);
        if (it == b.end() || it->second.first.parent != v.first.parent || it->second.second != v.second)
            return false;
    }
    return true;
}

const NodeId kA = NodeId::make(NodeType::NormalMessage, 0x10001);
const NodeId kB = NodeId::make(NodeType::NormalMessage, 0x10002);
const NodeId kC = NodeId::make(NodeType::NormalMessage, 0x10003);

Bytes initialStore()
{
    MemoryFile file;
    auto tx = WriteTransaction::create(file);
    NodeContent a = contentOfSize(30000, 1);
    a.subnodes[NodeId::make(NodeType::Ltp, 0x401).value] = contentOfSize(9000, 2);
    tx->putNode(kA, NodeId{0x122}, a);
    tx->putNode(kB, NodeId{0x122}, contentOfSize(500, 3));
    tx->commit();
    return file.data();
}

// Replaces A, removes B and adds C, large enough to grow the file by a section.
void secondTransaction(File& file)
{
    auto tx = WriteTransaction::open(file);
    NodeContent a = contentOfSize(20000, 4);
    a.subnodes[NodeId::make(NodeType::Ltp, 0x402).value] = contentOfSize(100, 5);
    tx->putNode(kA, NodeId{0x122}, a);
    tx->removeNode(kB);
    tx->putNode(kC, NodeId{0x122}, contentOfSize(300000, 6));
    tx->commit();
}

TEST(CrashDuringCommit, FileIsBeforeOrAfterAtEveryWrite)
{
    const Bytes before = initialStore();
    MemoryFile counted(before);
    ndb_test::FailingFile counter(counted, SIZE_MAX);
    secondTransaction(counter);
    const std::size_t writes = counter.writes();
    const Snapshot old = snapshot(MemoryFile(before));
    const Snapshot now = snapshot(counted);
    ASSERT_FALSE(sameNodes(old, now));
    ASSERT_GT(writes, 5u);

    std::size_t asBefore = 0, asAfter = 0;
    for (std::size_t failAt = 0; failAt <= writes; ++failAt) {
        SCOPED_TRACE("write " + std::to_string(failAt) + " of " + std::to_string(writes) + " fails");
        MemoryFile disk(before);
        ndb_test::FailingFile failing(disk, failAt);
        if (failAt < writes) {
            EXPECT_THROW(secondTransaction(failing), Error);
        } else {
            secondTransaction(failing);
        }
        Snapshot found;
        ASSERT_NO_THROW(found = snapshot(disk));
        bool isBefore = sameNodes(found, old);
        bool isAfter = sameNodes(found, now);
        EXPECT_TRUE(isBefore || isAfter);
        asBefore += isBefore;
        asAfter += isAfter;
        // The next writer repairs the maps a crash left invalid.
        auto repair = WriteTransaction::open(disk);
        EXPECT_EQ(repair->repairedMaps(), NodeDatabase(disk).header().root.amapValid == 0);
        repair->commit();
        repair.reset();
        EXPECT_TRUE(sameNodes(snapshot(disk), isAfter ? now : old));
        // Checking every failure point through the program would take minutes;
        // every fourth one and the last cover the phases of a commit.
        if (failAt % 4 == 0 || failAt + 1 >= writes) {
            EXPECT_EQ(ndb_test::pstcheckFindings(disk.data()), "");
        }
    }
    EXPECT_GT(asBefore, 0u);
    EXPECT_EQ(asAfter, 1u);  // only the header switch, the last write, makes it the new file
}

// The same with a real process killed at a random moment while it commits
// transaction after transaction on a real file.
TEST(CrashDuringCommit, KilledWriterLeavesAFileThatOpens)
{
    testing_support::TempDir dir;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        auto path = dir / "killed.pst";
        {
            DiskFile file(path, DiskFile::Mode::Create);
            file.write(0, initialStore());
        }
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                DiskFile file(path, DiskFile::Mode::ReadWrite);
                auto tx = WriteTransaction::open(file);
                for (std::uint32_t i = 0;; ++i) {
                    tx->putNode(NodeId::make(NodeType::NormalMessage, 0x20000 + i), NodeId{0x122},
                                contentOfSize(5000 + 997 * (i % 50), i));
                    if (i % 3 == 2)
                        tx->removeNode(NodeId::make(NodeType::NormalMessage, 0x20000 + i - 1));
                    tx->commit();
                }
            } catch (...) {
            }
            _exit(3);  // never return into the test runner
        }
        usleep(static_cast<useconds_t>(50000 + 70000 * round));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        Bytes bytes;
        {
            DiskFile file(path, DiskFile::Mode::Read);
            bytes = file.readBytes(0, static_cast<std::size_t>(file.size()));
        }
        MemoryFile disk(bytes);
        ASSERT_NO_THROW(snapshot(disk));
        auto repair = WriteTransaction::open(disk);
        repair->commit();
        repair.reset();
        EXPECT_EQ(ndb_test::pstcheckFindings(disk.data()), "");
    }
}

}  // namespace

namespace {

// A disk that is full for one write and then has room again: the transaction
// the failure hit must not be committed, however the calls after it go, or
// the blocks it wrote stay allocated with nothing pointing at them.
TEST(FailedWrite, EndsTheTransactionAndLeavesTheLastCommit)
{
    const Bytes before = initialStore();
    const Snapshot old = snapshot(MemoryFile(before));
    for (std::size_t failAt : {std::size_t{1}, std::size_t{3}, std::size_t{8}}) {
        SCOPED_TRACE("write " + std::to_string(failAt) + " fails once");
        MemoryFile disk(before);
        ndb_test::FailingFile failing(disk, failAt, 1);
        auto tx = WriteTransaction::open(failing);
        bool failed = false;
        for (std::uint32_t i = 0; i < 6 && !failed; ++i) {
            try {
                tx->putNode(NodeId::make(NodeType::NormalMessage, 0x20000 + i), NodeId{0x122}, contentOfSize(20000, i));
            } catch (const Error& e) {
                failed = true;
                EXPECT_EQ(e.kind(), Error::Kind::Io);
            }
        }
        ASSERT_TRUE(failed);
        EXPECT_THROW(tx->putNode(kC, NodeId{0x122}, contentOfSize(100, 9)), Error);
        EXPECT_THROW(tx->removeNode(kB), Error);
        EXPECT_THROW(tx->commit(), Error);
        tx.reset();
        EXPECT_TRUE(sameNodes(snapshot(disk), old));
        auto repair = WriteTransaction::open(disk);
        repair->commit();
        repair.reset();
        EXPECT_EQ(ndb_test::pstcheckFindings(disk.data()), "");
    }
}

}  // namespace
