/*
 * Runs UnpackArchives over one list that mixes a plain store, a sound archive, two that cannot be
 * unpacked and a name missing on disk. The fixture builds the files and the list afresh for each
 * test, and the controller plays the user: it records each question and gives back a fixed answer.
 * The tests then compare the list left behind, the questions asked and the return value.
 */
#include "engine/converter/unpack_archives.h"

#include "testing/archive_fixture.h"
#include "testing/file_helpers.h"
#include "testing/scoped_env.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using testing_support::ArchiveFixtureFormat;
using testing_support::qpath;
using testing_support::writeArchiveFixture;

namespace {

// Answers every event with one result and keeps what it was asked.
class AnsweringController : public engine::ITaskController {
public:
    explicit AnsweringController(engine::TConvertResult answer) : m_answer(answer) {}
    void AskOverwrite(engine::TCustomTask*, QString&, engine::TConvertResult&) override {}
    void FileNotFound(engine::TCustomTask*, QString&, engine::TConvertResult&) override {}
    void CustomEvent(engine::TCustomTask*, int type, void* data, engine::TConvertResult& result) override
    {
        EXPECT_EQ(type, engine::kGUIMessageEvent);
        // The result comes in already set to crSkip, so a controller that leaves it alone has
        // chosen to skip.
        EXPECT_EQ(result, engine::TConvertResult::crSkip);
        const auto* message = static_cast<const engine::TGUIMessageData*>(data);
        EXPECT_EQ(message->MessageType, engine::TMsgDlgType::mtError);
        // The message data is a local of the caller, so its strings are copied out rather than the
        // pointer kept.
        asked.append(message->FileName);
        texts.append(message->Message);
        result = m_answer;
    }
    QStringList asked;
    QStringList texts;

private:
    engine::TConvertResult m_answer;
};

// plain.ost, good.zip (holding x.ost and a readme, which is no store and
// is not unpacked), bad.zip (no archive), hostile.zip
// (an entry climbing out), notes.txt.gz stays when missing on disk.
class Archives : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the list is used.
        std::ofstream(dir / "plain.ost") << "plain";
        writeArchiveFixture(dir / "good.zip", ArchiveFixtureFormat::Zip,
                            {{"x.ost", "!BDN inside"}, {"readme.txt", "r"}});
        std::ofstream(dir / "bad.zip") << "not a zip archive at all";
        writeArchiveFixture(dir / "hostile.zip", ArchiveFixtureFormat::Zip, {{"../../evil.ost", "boom"}});
        for (const char* name : {"plain.ost", "bad.zip", "good.zip", "hostile.zip", "gone.gz"})
            list.Add(qpath(dir / name));
    }
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < list.Count(); ++i)
            out.append(QFileInfo(list.GetPath(i)).fileName());
        return out;
    }

    testing_support::TempDir dir;
    // Members are built in this order: the folder must exist before TMPDIR names it, and env is
    // destroyed before dir.
    fs::path tmp = dir / "tmp";
    bool made = fs::create_directories(tmp);
    testing_support::ScopedEnv env{"TMPDIR", tmp.string()};
    foundation::TFileList list;
};

TEST_F(Archives, SkipDropsDamagedArchivesAndAsksOnce)
{
    AnsweringController controller(engine::TConvertResult::crSkip);
    EXPECT_TRUE(engine::UnpackArchives(list, &controller, QStringLiteral("ost")));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("plain.ost"), QStringLiteral("gone.gz"), QStringLiteral("x.ost")}));
    // From the last entry backwards: the hostile archive is met first.
    EXPECT_EQ(controller.asked, QStringList{qpath(dir / "hostile.zip")});
    EXPECT_EQ(controller.texts,
              QStringList{QStringLiteral("Archive ") + qpath(dir / "hostile.zip") + QStringLiteral(" is corrupted")});
    // Unpacked in a folder right below tmp, ../../evil.ost would land in dir; one level deeper, in
    // tmp. Both places are checked.
    EXPECT_FALSE(fs::exists(dir / "evil.ost"));
    EXPECT_FALSE(fs::exists(tmp / "evil.ost"));
}

TEST_F(Archives, OtherAnswersKeepAsking)
{
    AnsweringController controller(engine::TConvertResult::crOK);
    EXPECT_TRUE(engine::UnpackArchives(list, &controller, QString()));
    // crOK leaves reporting on, so bad.zip is asked about as well, after good.zip has been
    // unpacked between the two.
    EXPECT_EQ(controller.asked, (QStringList{qpath(dir / "hostile.zip"), qpath(dir / "bad.zip")}));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("plain.ost"), QStringLiteral("gone.gz"), QStringLiteral("x.ost")}));
}

TEST_F(Archives, CancelStopsTheRun)
{
    AnsweringController controller(engine::TConvertResult::crCancel);
    EXPECT_FALSE(engine::UnpackArchives(list, &controller, QStringLiteral("ost")));
    // The walk ends at hostile.zip, before good.zip and bad.zip are reached.
    EXPECT_EQ(controller.asked.size(), 1);
}

TEST_F(Archives, WithoutControllerDamagedArchivesAreSkipped)
{
    EXPECT_TRUE(engine::UnpackArchives(list, nullptr, QStringLiteral("ost")));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("plain.ost"), QStringLiteral("gone.gz"), QStringLiteral("x.ost")}));
}

}  // namespace
