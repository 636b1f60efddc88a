// The wizard's pages as a person uses them: choose the OST, wait for its
// folder tree, untick a folder, name the PST, Start, watch the folders go
// by, Close; and the ways this can go wrong (a file that is no OST, MAPI
// missing, Cancel in the middle, closing the window during a run, the
// destination checks and "Create new...").

#include "app/startup/help_module.h"
#include "app/tests/gui_test_support.h"
#include "app/widgets/translation.h"
#include "app/wizard/main_wizard_form.h"
#include "app/wizard/pages/cmd_frame.h"
#include "app/wizard/pages/convert_process_frame.h"
#include "app/wizard/pages/destination_pst_frame.h"
#include "app/wizard/pages/source_folders_frame.h"
#include "app/wizard/pages/source_ost_frame.h"
#include "engine/converter/converter_manager.h"
#include "engine/converter/tarvel_converter.h"
#include "engine/converter/tests/store_comparison.h"
#include "engine/options/folder_path.h"
#include "engine/writer/tests/writer_fakes.h"
#include "foundation/language/gettext_instance.h"
#include "options/cmdline/command_line_generator.h"
#include "options/cmdline/command_text.h"
#include "options/cmdline/xml_command_keys.h"
#include "testing/file_helpers.h"
#include "testing/scoped_env.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>

using options::GenerateCommandLine;
using options::splitCommandText;
using options::TCustomProperties;
using options::TXMLCommandKeys;

using namespace app;
using app_test::saveShot;
using testing_support::qpath;

namespace {

namespace fs = std::filesystem;

// How long a conversion may take on a machine busy with other work: the
// wait for the run and for the message that ends it.
constexpr int kRunLimitMs = 300000;

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int ms = kRunLimitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

QString labelsOf(QWidget& window)
{
    QStringList texts;
    for (QLabel* label : window.findChildren<QLabel*>())
        texts << label->text();
    return texts.join(u'\n');
}

struct Wizard {
    explicit Wizard(const testing_support::TempDir& dir)
        : data(app_test::createProjectData(dir)), form(*data, help, TWebLinks{})
    {
        form.OnEndProcess = [this] { ++ended; };
        QApplication::processEvents();
        QApplication::processEvents();
    }
    template <class Frame>
    Frame* page() const
    {
        return qobject_cast<Frame*>(form.CurrentFrame());
    }
    QPushButton* button(TWizardButton which) const { return form.button(which); }
    void click(TWizardButton which) { QTest::mouseClick(form.button(which), Qt::LeftButton); }
    engine::TTarvelProperties& options() const { return *dynamic_cast<engine::TTarvelProperties*>(form.Prop()); }

    // Types the source on the first page and goes to the folders page.
    TTarvelSourceFoldersWizardFrame* chooseSource(const QString& source)
    {
        auto* sourcePage = page<TTarvelSourceWizardFrame>();
        EXPECT_NE(sourcePage, nullptr);
        if (!sourcePage)
            return nullptr;
        sourcePage->edSource()->clear();
        QTest::keyClicks(sourcePage->edSource(), source);
        click(TWizardButton::wbNext);
        return page<TTarvelSourceFoldersWizardFrame>();
    }
    bool waitForTree(TTarvelSourceFoldersWizardFrame& folders)
    {
        return waitFor([&] { return folders.Tree() != nullptr && !folders.Opening(); });
    }
    // Names the PST on the destination page (reached with Next).
    void chooseDestination(const QString& pst)
    {
        click(TWizardButton::wbNext);
        auto* dest = page<TTarvelDestinationWizardFrame>();
        ASSERT_NE(dest, nullptr);
        dest->edDest()->clear();
        QTest::keyClicks(dest->edDest(), pst);
    }
    // Answers every modal window (keeping its texts in `modals`) until the
    // final message of the run.
    // untilFinal false: the next modal window only.
    void answerModals(bool untilFinal = true)
    {
        app_test::whenModal(
            [this, untilFinal](QWidget& modal) {
                const QString text = labelsOf(modal);
                modals << text;
                if (auto* box = qobject_cast<QDialog*>(&modal))
                    box->done(QDialog::Accepted);
                if (text.contains("Process "))
                    finalMessage = text;
                else if (untilFinal)
                    answerModals();
            },
            kRunLimitMs);
    }
    // Start; waits until the run returned and its final message (or, with
    // waitMessage false, the run alone) was seen.
    TTarvelWizardProcessFrame* start(const std::function<void(TTarvelWizardProcessFrame&)>& beforeRun = {},
                                     bool waitMessage = true)
    {
        finalMessage.clear();
        modals.clear();
        if (waitMessage)
            answerModals();
        click(TWizardButton::wbStart);
        auto* process = page<TTarvelWizardProcessFrame>();
        EXPECT_NE(process, nullptr);
        if (process && beforeRun)
            beforeRun(*process);
        if (process) {
            EXPECT_TRUE(waitFor([&] { return process->Ran() && (!waitMessage || !finalMessage.isEmpty()); }))
                << "the run never ended";
        }
        return process;
    }
    // Source, all folders, destination: ready to Start.
    TTarvelSourceFoldersWizardFrame* prepare(const fs::path& source, const fs::path& pst)
    {
        TTarvelSourceFoldersWizardFrame* folders = chooseSource(qpath(source));
        EXPECT_NE(folders, nullptr);
        if (!folders || !waitForTree(*folders))
            return nullptr;
        chooseDestination(qpath(pst));
        return folders;
    }

    QStringList modals;
    TStartupHelpModule help;
    std::unique_ptr<TProjectData> data;
    TVoTarvelWizardForm form;
    int ended = 0;
    QString finalMessage;
};

// The tree line of a folder with items below the root, one without sub
// folders when there is one.
QTreeWidgetItem* leafWithItems(QTreeWidget& tree)
{
    QTreeWidgetItem* any = nullptr;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        if (!(*it)->parent() || QLocale().toInt((*it)->text(1)) <= 0)
            continue;
        if ((*it)->childCount() == 0)
            return *it;
        any = any ? any : *it;
    }
    return any;
}

// Unticks the line the way a person does: select it and press Space.
void untick(QTreeWidget& tree, QTreeWidgetItem& line)
{
    tree.setFocus();
    tree.setCurrentItem(&line);
    QTest::keyClick(tree.viewport(), Qt::Key_Space);
    if (line.checkState(0) == Qt::Checked)
        QTest::keyClick(&tree, Qt::Key_Space);
}

// The export path of a tree line below the root ("Inbox/Sub").
QString linePath(const QTreeWidgetItem& line)
{
    QStringList names;
    for (const QTreeWidgetItem* up = &line; up->parent(); up = up->parent())
        names.prepend(up->text(0));
    return names.join(u'/');
}

// Folder path -> items of a PST read by pffexport, the path taken below the
// export folder that holds "Deleted Items" (the top of the PST's folders).
std::map<QString, ost_test::ExportFolder> exportBelowTop(const fs::path& pst, const fs::path& into)
{
    fs::create_directories(into);
    const fs::path root = ost_test::runPffExport(pst, into);
    const auto tree = ost_test::readExport(root);
    const QString top = converter_test::exportTopOf(tree, {QStringLiteral("Deleted Items")});
    std::map<QString, ost_test::ExportFolder> below;
    for (const auto& [path, folder] : tree) {
        if (!top.isEmpty() && path.startsWith(top + u'/'))
            below[path.mid(top.size() + 1)] = folder;
    }
    return below;
}

// What each store works out for itself: the times the writer stamps on each
// item it makes, and the size of an item on disk, which follows the ids the
// store's name-to-id map gave its named properties; a store that took other
// folders first gave other ids.
const QStringList kWriteTimes = {QStringLiteral("Creation time"), QStringLiteral("Modification time"),
                                 QStringLiteral("Size")};

// Everything the two exports differ in, item by item, leaving out `skipped`.
QStringList differences(const std::map<QString, ost_test::ExportFolder>& wizard,
                        const std::map<QString, ost_test::ExportFolder>& command, const QString& skipped)
{
    QStringList out;
    // A folder in a place of its own (one level down, say) holds items the
    // command line put elsewhere.
    for (const auto& [path, folder] : wizard)
        if (!command.count(path) && !folder.items.empty())
            out << path + QStringLiteral(": not written by the command line");
    for (const auto& [path, folder] : command) {
        if (path == skipped)
            continue;
        auto it = wizard.find(path);
        if (it == wizard.end()) {
            if (!folder.items.empty())
                out << path + QStringLiteral(": missing");
            continue;
        }
        if (it->second.items.size() != folder.items.size()) {
            out << QStringLiteral("%1: %2 items, not %3")
                       .arg(path)
                       .arg(it->second.items.size())
                       .arg(folder.items.size());
            continue;
        }
        for (const auto& [n, item] : folder.items) {
            const ost_test::ExportItem& other = it->second.items.at(n);
            for (auto f = item.fields.begin(); f != item.fields.end(); ++f)
                if (!kWriteTimes.contains(f.key()) && other.fields.value(f.key()) != f.value())
                    out << QStringLiteral("%1: item %2: %3: \"%4\" != \"%5\"")
                               .arg(path)
                               .arg(n)
                               .arg(f.key(), other.fields.value(f.key()), f.value());
            if (other.recipients.size() != item.recipients.size() ||
                other.attachments.size() != item.attachments.size())
                out << QStringLiteral("%1: item %2: recipients or attachments differ").arg(path).arg(n);
        }
    }
    return out;
}

std::vector<fs::path> sources()
{
    std::vector<fs::path> files = testing_support::realOstFiles();
    for (const char* name :
         {"tika_various_body_types.pst", "aranetic_flags_jane_doe.pst", "tghanem_user1_test_lab.pst"})
        files.push_back(testing_support::requireSharedFile(name));
    return files;
}

}  // namespace

TEST(WizardPages, ConvertsEachFileLikeTheCommandLineLeavingOutTheUntickedFolder)
{
    int shot = 0;
    for (const fs::path& source : sources()) {
        SCOPED_TRACE(source.string());
        testing_support::TempDir dir;
        const fs::path pst = dir / "out.pst";
        Wizard w(dir);
        if (shot == 0)
            saveShot(w.form, "wizard-source-empty");
        TTarvelSourceFoldersWizardFrame* folders = w.chooseSource(qpath(source));
        ASSERT_NE(folders, nullptr);
        if (folders->Opening()) {
            EXPECT_FALSE(w.button(TWizardButton::wbNext)->isEnabled()) << "Next waits for the tree";
            if (shot == 0)
                saveShot(w.form, "wizard-folders-opening");
        }
        ASSERT_TRUE(w.waitForTree(*folders));
        EXPECT_TRUE(w.button(TWizardButton::wbNext)->isEnabled());
        QTreeWidgetItem* skipped = leafWithItems(*folders->Tree());
        ASSERT_NE(skipped, nullptr);
        const QString skippedPath = linePath(*skipped);
        untick(*folders->Tree(), *skipped);
        EXPECT_EQ(skipped->checkState(0), Qt::Unchecked);
        saveShot(w.form, QStringLiteral("wizard-folders-tree-%1").arg(shot));
        // The conversion page names the store as the tree does.
        const QString storeLine = folders->Tree()->topLevelItem(0)->text(0);
        w.chooseDestination(qpath(pst));
        ASSERT_TRUE(w.button(TWizardButton::wbStart)->isEnabled());
        EXPECT_FALSE(fs::exists(pst)) << "naming the PST creates nothing";

        // One picture while the folders go by.
        bool running = false;
        TTarvelWizardProcessFrame* process = w.start([&](TTarvelWizardProcessFrame& page) {
            QObject::connect(page.View()->model(), &QAbstractItemModel::rowsInserted, &w.form, [&] {
                if (!running && shot == 0)
                    saveShot(w.form, "wizard-process-running");
                running = true;
            });
        });
        ASSERT_NE(process, nullptr);
        EXPECT_TRUE(w.finalMessage.contains("Process complete!")) << w.finalMessage.toStdString();
        EXPECT_GT(process->View()->count(), 0);
        EXPECT_TRUE(process->View()->item(0)->text().startsWith(storeLine + ": "))
            << process->View()->item(0)->text().toStdString() << " for " << storeLine.toStdString();
        EXPECT_EQ(w.button(TWizardButton::wbCancel)->text(), "&Close");
        QStringList leftOutLines;
        for (int i = 0; i < process->View()->count(); ++i) {
            if (const QString text = process->View()->item(i)->text();
                text.contains(QStringLiteral(" not converted: ")))
                leftOutLines.append(text);
        }
        saveShot(w.form, QStringLiteral("wizard-process-complete-%1").arg(shot));
        w.click(TWizardButton::wbCancel);
        EXPECT_EQ(w.ended, 1);

        ASSERT_TRUE(fs::exists(pst));
        EXPECT_EQ(writer_test::readerFailures(pst), "");
        const fs::path whole = dir / "whole.pst";
        std::string output;
        ASSERT_EQ(testing_support::runProgram(
                      {testing_support::builtProgram("tarvel").string(), source.string(), whole.string()}, &output),
                  0)
            << output;
        // The folders left out by design are named in the list as the
        // command line names them.
        const QStringList notes = QString::fromStdString(output).split(u'\n').filter(
            QStringLiteral(" not converted: "));
        EXPECT_EQ(leftOutLines.size(), notes.size()) << output;
        if (shot == 0) {
            EXPECT_FALSE(leftOutLines.isEmpty()) << "the first OST has a task folder";
        }
        for (const QString& line : leftOutLines)
            EXPECT_TRUE(notes.contains(QStringLiteral("tarvel: note: ") + line)) << line.toStdString() << " in\n"
                                                                                 << output;
        const auto wizard = exportBelowTop(pst, dir / "wizard-export");
        const auto command = exportBelowTop(whole, dir / "command-export");
        ASSERT_TRUE(command.count(skippedPath)) << skippedPath.toStdString();
        EXPECT_FALSE(command.at(skippedPath).items.empty());
        if (auto it = wizard.find(skippedPath); it != wizard.end()) {
            EXPECT_TRUE(it->second.items.empty()) << "the unticked folder holds no item";
        }
        EXPECT_EQ(differences(wizard, command, skippedPath).join(u'\n').toStdString(), "");
        ++shot;
    }
}

TEST(WizardPages, CancelInTheMiddleEndsCanceledWithAReadablePSTAndTheOptionsAsTheyWere)
{
    testing_support::TempDir dir;
    const fs::path pst = dir / "cancelled.pst";
    Wizard w(dir);
    ASSERT_NE(w.prepare(testing_support::realOstFiles().at(0), pst), nullptr);
    const QVariant keepLevel = w.options().property("KeepFolderLevel");
    int lines = 0;
    QStringList refused;
    TTarvelWizardProcessFrame* process = w.start([&](TTarvelWizardProcessFrame& page) {
        QObject::connect(page.View()->model(), &QAbstractItemModel::rowsInserted, &w.form,
                         [&](const QModelIndex&, int first, int) {
                             // A folder left out by design has a line of its own: no folder begins there.
                             if (page.View()->item(first)->text().contains(QStringLiteral(" not converted: ")))
                                 return;
                             if (++lines != 3)
                                 return;
                             saveShot(w.form, "wizard-process-running-cancel");
                             // What a person might press during the run: none of it acts.
                             const QPoint firstStep(60, TxWizardBox::cVSpace + TxWizardBox::cHeight / 2);
                             QTest::mouseClick(w.form.PageBox(), Qt::LeftButton, {}, firstStep);
                             if (!qobject_cast<TTarvelWizardProcessFrame*>(w.form.CurrentFrame()))
                                 refused << "the step list left the page";
                             w.form.bnFinishClick();
                             w.form.bnBackClick();
                             if (w.button(TWizardButton::wbBack)->isEnabled())
                                 refused << "Back is on";
                             w.options().setProperty("KeepFolderLevel", 7);
                             w.click(TWizardButton::wbCancel);
                             if (w.button(TWizardButton::wbCancel)->text() != "&Cancel")
                                 refused << "Cancel ended the page before the run returned";
                             if (w.options().property("KeepFolderLevel").toInt() != 7)
                                 refused << "the options were put back while the run used them";
                         });
    });
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(refused, QStringList());
    EXPECT_TRUE(w.finalMessage.contains("Process canceled!")) << w.finalMessage.toStdString();
    EXPECT_EQ(w.modals.size(), 1) << "one final message, for the one run";
    EXPECT_EQ(lines, 3) << "no folder begins after the cancel";
    EXPECT_EQ(w.button(TWizardButton::wbCancel)->text(), "&Close");
    EXPECT_EQ(w.options().property("KeepFolderLevel"), keepLevel) << "the options are put back after the run";
    saveShot(w.form, "wizard-process-canceled");
    ASSERT_TRUE(fs::exists(pst));
    EXPECT_EQ(writer_test::readerFailures(pst), "");
    w.click(TWizardButton::wbCancel);
    EXPECT_EQ(w.ended, 1);
}

TEST(WizardPages, ClosingTheWindowDuringARunCancelsItAndClosesOnceItReturned)
{
    testing_support::TempDir dir;
    const fs::path pst = dir / "closed.pst";
    Wizard w(dir);
    ASSERT_NE(w.prepare(testing_support::realOstFiles().at(0), pst), nullptr);
    int endedDuringRun = -1;
    TTarvelWizardProcessFrame* process = w.start(
        [&](TTarvelWizardProcessFrame& page) {
            QAbstractItemModel* model = page.View()->model();
            QObject::connect(
                model, &QAbstractItemModel::rowsInserted, &w.form, [&, model](const QModelIndex&, int first) {
                    // The lines of folders left out by design come first; the
                    // window is closed once a folder is being converted.
                    if (endedDuringRun >= 0 || model->index(first, 0).data().toString().contains("not converted:"))
                        return;
                    w.form.close();
                    endedDuringRun = w.ended;
                });
        },
        false);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(endedDuringRun, 0) << "the window stays while the run goes on";
    EXPECT_EQ(w.ended, 1);
    EXPECT_FALSE(w.form.isVisible());
    // Closed as its first folder begins, the run may have written nothing, and
    // then it leaves no PST of its own behind; what it leaves is readable.
    if (fs::exists(pst)) {
        EXPECT_EQ(writer_test::readerFailures(pst), "");
    }
}

TEST(WizardPages, WithoutMAPITheDialogShowsAndNoPSTIsWritten)
{
    testing_support::ScopedEnv noMapi("TARVEL_MAPI_BITS", "0");
    testing_support::TempDir dir;
    const fs::path pst = dir / "none.pst";
    Wizard w(dir);
    ASSERT_NE(w.prepare(testing_support::realOstFiles().at(0), pst), nullptr);
    ASSERT_NE(w.start(), nullptr);
    ASSERT_EQ(w.modals.size(), 2) << w.modals.join("|").toStdString();
    EXPECT_TRUE(w.modals.at(0).contains("MAPI", Qt::CaseInsensitive)) << w.modals.at(0).toStdString();
    EXPECT_TRUE(w.finalMessage.contains("Process complete!"));
    EXPECT_FALSE(fs::exists(pst));
}

// The dialog speaks the interface language like every other window.
TEST(WizardPages, TheMAPIDialogOfTheConversionPageIsTranslated)
{
    testing_support::ScopedEnv noMapi("TARVEL_MAPI_BITS", "0");
    testing_support::TempDir dir;
    foundation::TGnuGettextInstance& gettext = foundation::DefaultInstance();
    app_test::WriteCatalogue(gettext.localeFolder(), QStringLiteral("fi"),
                             {{"Outlook not installed", "Outlook puuttuu"}, {"&Close", "&Sulje"}});
    // The catalogue lies beside the program: the tests after this one expect
    // English alone there.
    struct CatalogueRemoval {
        QString folder;
        ~CatalogueRemoval() { QDir(folder).removeRecursively(); }
    } removal{gettext.localeFolder() + QStringLiteral("/fi")};
    Wizard w(dir);  // takes the language of the settings
    gettext.UseLanguage(QStringLiteral("fi"));
    EXPECT_EQ(app::Translate("Outlook not installed"), "Outlook puuttuu") << gettext.localeFolder().toStdString();
    const bool prepared = w.prepare(testing_support::realOstFiles().at(0), dir / "none.pst") != nullptr;
    QString dialogText;
    if (prepared) {
        app_test::whenModal(
            [&](QWidget& modal) {
                dialogText = labelsOf(modal);
                for (QPushButton* button : modal.findChildren<QPushButton*>())
                    dialogText += u'\n' + button->text();
                saveShot(modal, "mapi-not-installed-translated");
                w.answerModals();
                qobject_cast<QDialog*>(&modal)->reject();
            },
            kRunLimitMs);
        w.click(TWizardButton::wbStart);
        auto* process = w.page<TTarvelWizardProcessFrame>();
        EXPECT_TRUE(process && waitFor([&] { return process->Ran() && !w.finalMessage.isEmpty(); }));
    }
    gettext.UseLanguage(QStringLiteral("en"));
    ASSERT_TRUE(prepared);
    EXPECT_TRUE(dialogText.contains("Outlook puuttuu")) << dialogText.toStdString();
    EXPECT_TRUE(dialogText.contains("&Sulje")) << dialogText.toStdString();
}

TEST(WizardPages, AnErrorOfTheConverterEndsThePageWithCloseAndTheOptionsPutBack)
{
    testing_support::TempDir dir;
    const fs::path pst = dir / "failing.pst";
    const engine::TConverterClass saved = engine::ConverterClass();
    engine::ConverterClass() = [](TCustomProperties* options) -> std::unique_ptr<engine::TCustomConverter> {
        return std::make_unique<engine::TTarvelConverter>(
            dynamic_cast<engine::TTarvelProperties*>(options),
            [](const QString&) -> std::unique_ptr<engine::IPSTWriter> { throw std::runtime_error("disk full"); });
    };
    Wizard w(dir);
    ASSERT_NE(w.prepare(testing_support::realOstFiles().at(0), pst), nullptr);
    w.answerModals(false);
    w.click(TWizardButton::wbStart);
    auto* process = w.page<TTarvelWizardProcessFrame>();
    ASSERT_NE(process, nullptr);
    EXPECT_TRUE(waitFor([&] { return process->Ran() && !w.modals.isEmpty(); }));
    engine::ConverterClass() = saved;
    ASSERT_EQ(w.modals.size(), 1);
    EXPECT_TRUE(w.modals.at(0).contains("disk full")) << w.modals.at(0).toStdString();
    EXPECT_FALSE(process->Busy());
    EXPECT_EQ(w.button(TWizardButton::wbCancel)->text(), "&Close");
    EXPECT_EQ(w.options().Destination(), qpath(pst));
    saveShot(w.form, "wizard-process-error");
    w.click(TWizardButton::wbCancel);
    EXPECT_EQ(w.ended, 1);
}

TEST(WizardPages, ASourceThatIsNoOSTShowsItsErrorLineAndCannotStart)
{
    testing_support::TempDir dir;
    const fs::path bogus = dir / "notes.ost";
    testing_support::writeFileBytes(bogus, "these are notes, not an Outlook file\n");
    Wizard w(dir);
    TTarvelSourceFoldersWizardFrame* folders = w.chooseSource(qpath(bogus));
    ASSERT_NE(folders, nullptr);
    ASSERT_TRUE(w.waitForTree(*folders));
    EXPECT_EQ(folders->WaitFrame(), nullptr) << "the wait frame is gone";
    QTreeWidget& tree = *folders->Tree();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* line = tree.topLevelItem(0);
    EXPECT_TRUE(line->text(0).startsWith("Not a readable Outlook data file")) << line->text(0).toStdString();
    EXPECT_EQ(line->foreground(0).color(), QColor(Qt::red));
    // The store's line like any other: checked.
    EXPECT_TRUE(line->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(line->checkState(0), Qt::Checked);
    // The reason stands whole where a person reads it, on lines of its own.
    QLabel* reason = folders->ErrorText();
    ASSERT_NE(reason, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(reason->isVisible());
    EXPECT_EQ(reason->text(), line->text(0));
    EXPECT_GE(reason->height(), reason->heightForWidth(reason->width()));
    EXPECT_LE(reason->geometry().right(), folders->width());
    saveShot(w.form, "wizard-folders-error");
    w.chooseDestination(qpath(dir / "out.pst"));
    EXPECT_FALSE(w.button(TWizardButton::wbStart)->isEnabled()) << "nothing to convert";
}

namespace {

QTreeWidgetItem* lineNamed(QTreeWidget& tree, const QString& path)
{
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if (linePath(**it) == path)
            return *it;
    return nullptr;
}

}  // namespace

// The store's top line stands for the PST's own top, as on the command
// line: a store with a name (most PST files have one) must not put every
// chosen folder one level down, inside a folder called after the store.
// Each box is the folder's own choice: unticking a parent keeps its
// children, unticking a child keeps its parent.
TEST(WizardPages, ChosenFoldersKeepTheirPlaceBelowTheStoreEachBoxItsOwnChoice)
{
    testing_support::TempDir dir;
    Wizard w(dir);
    TTarvelSourceFoldersWizardFrame* folders = w.chooseSource(
        qpath(testing_support::requireSharedFile("tghanem_user1_test_lab.pst")));
    ASSERT_NE(folders, nullptr);
    ASSERT_TRUE(w.waitForTree(*folders));
    QTreeWidget& tree = *folders->Tree();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* top = tree.topLevelItem(0);
    ASSERT_FALSE(top->text(0).isEmpty());
    ASSERT_NE(top->text(0), "Outlook") << "the file's store has a name";
    for (const char* path : {"Deleted Items", "FolderWithTwoSubFolders/SubFolder1"}) {
        QTreeWidgetItem* line = lineNamed(tree, path);
        ASSERT_NE(line, nullptr) << path;
        untick(tree, *line);
        EXPECT_EQ(line->checkState(0), Qt::Unchecked) << path;
    }
    EXPECT_EQ(lineNamed(tree, "Deleted Items/Contacts")->checkState(0), Qt::Checked);
    EXPECT_EQ(lineNamed(tree, "FolderWithTwoSubFolders")->checkState(0), Qt::Checked);
    EXPECT_EQ(top->checkState(0), Qt::Checked);
    saveShot(w.form, "wizard-folders-own-choice");

    w.click(TWizardButton::wbNext);  // leaving forward saves the choice
    const foundation::TFileList& list = w.options().List();
    QStringList paths;
    for (int i = 0; i < list.Count(); ++i) {
        auto* path = static_cast<engine::TFolderPath*>(list.GetInfo(i, engine::kFolderPathInfo));
        EXPECT_NE(list.GetInfo(i, engine::kPSTFolderInfo), nullptr) << i;
        paths << (path ? path->Path : QStringLiteral("(none)"));
    }
    // Each path begins with the store's own name, as its line shows it.
    const QString store = top->text(0) + u'\\';
    EXPECT_EQ(paths.join(u'|').toStdString(),
              QStringList({"", "Deleted Items\\Contacts\\", "Inbox\\", "Outbox\\", "Sent Items\\", "Junk E-mail\\",
                           "FolderWithSingleMessage\\", "FolderWithSingleUnreadMessage\\", "FolderWithTwoSubFolders\\",
                           "FolderWithTwoSubFolders\\SubFolder2\\", "FolderWithMessagesWithAttachments\\",
                           "FolderWithSampleMessages\\"})
                  .replaceInStrings(QRegularExpression("^"), store)
                  .join(u'|')
                  .toStdString());
}

TEST(WizardPages, LeavingTheFoldersPageWhileTheFileOpensCancelsTheOpen)
{
    testing_support::TempDir dir;
    Wizard w(dir);
    TTarvelSourceFoldersWizardFrame* folders = w.chooseSource(qpath(testing_support::realOstFiles().at(0)));
    ASSERT_NE(folders, nullptr);
    if (!folders->Opening())
        GTEST_SKIP() << "the file opened before the page could be left";
    EXPECT_FALSE(w.button(TWizardButton::wbNext)->isEnabled());
    w.click(TWizardButton::wbBack);
    EXPECT_NE(w.page<TTarvelSourceWizardFrame>(), nullptr);
    EXPECT_EQ(folders->WaitFrame(), nullptr);
    QTest::qWait(300);
    EXPECT_FALSE(w.options().IsOSTLoaded()) << "the open was given up";
    w.click(TWizardButton::wbNext);
    ASSERT_TRUE(w.waitForTree(*folders)) << "coming back opens it again";
    EXPECT_GT(folders->Tree()->topLevelItemCount(), 0);
}

namespace {

// The destination page, reached with a source set, with its dialog answered
// by `picked`.
struct DestinationPage {
    explicit DestinationPage(const testing_support::TempDir& dir, const fs::path& source) : w(dir)
    {
        saved = FileNameDialog();
        FileNameDialog() = [this](QWidget*, const QString&, const QString&, const QString&, bool) { return picked; };
        TTarvelSourceFoldersWizardFrame* folders = w.chooseSource(qpath(source));
        if (folders) {
            EXPECT_TRUE(w.waitForTree(*folders));
        }
        w.click(TWizardButton::wbNext);
        page = w.page<TTarvelDestinationWizardFrame>();
        EXPECT_NE(page, nullptr);
    }
    ~DestinationPage() { FileNameDialog() = saved; }
    // "Create new..." answering the question (when one comes) with `button`.
    void createNew(const fs::path& name, QMessageBox::StandardButton button = QMessageBox::Yes)
    {
        picked = qpath(name);
        asked.clear();
        if (fs::exists(name) || fs::exists(name.string() + ".pst"))
            app_test::whenModal([this, button](QWidget& modal) {
                asked = labelsOf(modal);
                auto* box = qobject_cast<QMessageBox*>(&modal);
                if (QAbstractButton* answer = box ? box->button(button) : nullptr)
                    answer->click();
                else if (auto* dialog = qobject_cast<QDialog*>(&modal))
                    dialog->accept();
            });
        // The question and the refusal are modal: the click returns once answered.
        QTest::mouseClick(page->btnNew(), Qt::LeftButton);
    }

    Wizard w;
    TTarvelDestinationWizardFrame* page = nullptr;
    QString picked;
    QString asked;
    TFileNameDialog saved;
};

}  // namespace

TEST(WizardPages, TheDestinationCheckCreatesNothingAndSaysWhatIsWrong)
{
    testing_support::TempDir dir;
    DestinationPage d(dir, testing_support::realOstFiles().at(0));
    ASSERT_NE(d.page, nullptr);
    testing_support::writeFileBytes(dir / "there.pst", "x");
    struct Case {
        std::string name;
        const char* error;  // part of the red line; null: accepted
    };
    const Case cases[] = {
        {"", "File name can not be empty"},
        {"   ", "File name can not be empty"},
        {(dir / "missing" / "x.pst").string(), "does not exist"},
        {(dir / "there.pst").string(), nullptr},
        {dir.path().string(), "is a folder"},
        {(dir / "new.pst").string(), nullptr},
        {(dir / "new").string(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.page->edDest()->clear();
        QTest::keyClicks(d.page->edDest(), QString::fromStdString(c.name));
        EXPECT_EQ(d.page->lbError()->isVisible(), c.error != nullptr);
        if (c.error) {
            EXPECT_TRUE(d.page->lbError()->text().contains(c.error)) << d.page->lbError()->text().toStdString();
        }
        EXPECT_EQ(d.w.button(TWizardButton::wbStart)->isEnabled(), c.error == nullptr);
        if (c.error && std::string(c.error) == "does not exist")
            saveShot(d.w.form, "wizard-destination-error");
    }
    EXPECT_FALSE(fs::exists(dir / "new.pst")) << "typing a name writes nothing";
    EXPECT_FALSE(fs::exists(dir / "new"));
    EXPECT_EQ(testing_support::readFileBytes(dir / "there.pst"), "x");
    // Leaving forward stores the name, with ".pst" added when it has no extension.
    d.w.click(TWizardButton::wbNext);
    EXPECT_EQ(d.w.options().Destination(), qpath(dir / "new.pst"));
}

TEST(WizardPages, CreateNewAsksBeforeReplacingRefusesTheSourceAndBrowsingOnlyPicksAName)
{
    testing_support::TempDir dir;
    // The refusal goes by the file, not by its content: a small stand-in.
    const fs::path ost = dir / "mail.ost";
    const std::string ostBytes = "the user's source file";
    testing_support::writeFileBytes(ost, ostBytes);
    DestinationPage d(dir, ost);
    ASSERT_NE(d.page, nullptr);

    // Browsing picks a name and writes nothing.
    d.picked = qpath(dir / "browsed");
    QTest::mouseClick(d.page->findChild<QToolButton*>("btnBrowse"), Qt::LeftButton);
    EXPECT_EQ(d.page->edDest()->text(), qpath(dir / "browsed.pst"));
    EXPECT_FALSE(fs::exists(dir / "browsed.pst"));

    // A new name: an empty PST that the readers accept, ".pst" added.
    d.createNew(dir / "fresh");
    ASSERT_TRUE(fs::exists(dir / "fresh.pst"));
    EXPECT_EQ(writer_test::readerFailures(dir / "fresh.pst"), "");
    EXPECT_EQ(d.page->edDest()->text(), qpath(dir / "fresh.pst"));

    // An existing file: asked first; No keeps it, Yes replaces it.
    testing_support::writeFileBytes(dir / "keep.pst", "mine");
    d.createNew(dir / "keep.pst", QMessageBox::No);
    EXPECT_TRUE(d.asked.contains("keep.pst")) << d.asked.toStdString();
    EXPECT_EQ(testing_support::readFileBytes(dir / "keep.pst"), "mine");
    d.createNew(dir / "keep.pst", QMessageBox::Yes);
    EXPECT_EQ(writer_test::readerFailures(dir / "keep.pst"), "");

    // The source itself, also through a second name for it: refused.
    fs::create_symlink(ost, dir / "link.pst");
    for (const fs::path& source : {ost, dir / "link.pst"}) {
        d.createNew(source);
        EXPECT_TRUE(d.asked.contains("source")) << d.asked.toStdString();
        EXPECT_EQ(testing_support::readFileBytes(ost), ostBytes) << source;
    }
    // Nothing was left beside the files.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().extension() == ".tmp") << entry.path();
}

// A file dialog reads a name that is not UTF-8 with U+FFFD for its odd
// bytes: that name is refused with a message, on "Create new..." and on
// browsing alike, and neither the file meant nor the file U+FFFD names is
// touched. A real U+FFFD name with no such twin is taken.
TEST(WizardPages, ANameTheFileDialogReadWithU_FFFDIsRefusedWithAMessage)
{
    testing_support::TempDir dir;
    const fs::path ost = dir / "mail.ost";
    testing_support::writeFileBytes(ost, "the user's source file");
    DestinationPage d(dir, ost);
    ASSERT_NE(d.page, nullptr);
    const fs::path meant = dir / "out\xfe.pst";
    const fs::path twin = dir / "out\xef\xbf\xbd.pst";
    testing_support::writeFileBytes(meant, "meant");
    testing_support::writeFileBytes(twin, "twin");
    const QString lossy = QString::fromUtf8(twin.string());  // what the dialog gives for `meant`
    d.page->edDest()->setText(qpath(dir / "before.pst"));

    QString said;
    d.picked = lossy;
    app_test::whenModal([&said](QWidget& modal) {
        said = labelsOf(modal);
        saveShot(modal, "wizard-destination-lossy-name");
        if (auto* dialog = qobject_cast<QDialog*>(&modal))
            dialog->accept();
    });
    QTest::mouseClick(d.page->btnNew(), Qt::LeftButton);
    EXPECT_TRUE(said.contains("not UTF-8")) << said.toStdString();
    EXPECT_EQ(d.page->edDest()->text(), qpath(dir / "before.pst"));

    said.clear();
    app_test::whenModal([&said](QWidget& modal) {
        said = labelsOf(modal);
        if (auto* dialog = qobject_cast<QDialog*>(&modal))
            dialog->accept();
    });
    QTest::mouseClick(d.page->findChild<QToolButton*>("btnBrowse"), Qt::LeftButton);
    EXPECT_TRUE(said.contains("not UTF-8")) << said.toStdString();
    EXPECT_EQ(d.page->edDest()->text(), qpath(dir / "before.pst"));
    EXPECT_EQ(testing_support::readFileBytes(meant), "meant");
    EXPECT_EQ(testing_support::readFileBytes(twin), "twin");

    // Without a twin that Qt reads the same, the name is what it says.
    fs::remove(meant);
    QTest::mouseClick(d.page->findChild<QToolButton*>("btnBrowse"), Qt::LeftButton);
    EXPECT_EQ(d.page->edDest()->text(), lossy);
    EXPECT_EQ(testing_support::readFileBytes(twin), "twin");
}

TEST(WizardPages, TheCommandLinePageGivesALineThatReadsBackToTheSameChoices)
{
    testing_support::TempDir dir;
    Wizard w(dir);
    const QString ost = qpath(dir / "it's a \"mail\" file.ost");
    const QString pst = qpath(dir / "out $HOME.pst");
    w.options().SetOSTFileName(ost);
    w.options().SetDestination(pst);
    w.options().setProperty("OpenDestination", true);
    ASSERT_EQ(w.options().OSTFileName(), ost);
    const QString line = WizardCommandLine(*w.form.SchemeRoot(), w.options(), "/opt/tarvel/bin/tarvel");
    const QStringList args = splitCommandText(line);
    ASSERT_GE(args.size(), 3) << line.toStdString() << " " << args.join("|").toStdString();
    EXPECT_EQ(args.mid(0, 3), QStringList({"/opt/tarvel/bin/tarvel", ost, pst})) << "the program, the OST, the PST";

    TXMLCommandKeys keys(w.form.SchemeRoot()->FindNode("cmd"), w.form.SchemeRoot()->FindNode("converters"),
                         w.form.SchemeRoot()->FindNode("filter"));
    testing_support::writeFileBytes(dir / "it's a \"mail\" file.ost", "");  // sources must exist
    ASSERT_TRUE(keys.ProcessCommandLine(args));
    EXPECT_EQ(keys.GetProperties()->Destination(), pst);
    ASSERT_EQ(keys.GetList().Count(), 1);
    EXPECT_EQ(keys.GetList().GetPath(0), ost);
    const QString again = GenerateCommandLine(keys, nullptr, {ost});
    EXPECT_EQ(QStringLiteral("/opt/tarvel/bin/tarvel ") + again, line) << "read back, the same line";

    // Saved as a shell script, the line hands the program exactly these
    // arguments (a stand-in program prints them one to a line).
    const fs::path program = dir / "print args";
    testing_support::writeFileBytes(program, "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done\n");
    fs::permissions(program, fs::perms::owner_all);
    const fs::path script = dir / "convert.sh";
    WriteShellScript(qpath(script), WizardCommandLine(*w.form.SchemeRoot(), w.options(), qpath(program)));
    EXPECT_EQ(testing_support::readFileBytes(script).rfind("#!/bin/sh\n", 0), 0u);
    EXPECT_TRUE((fs::status(script).permissions() & fs::perms::owner_exec) != fs::perms::none);
    std::string printed;
    ASSERT_EQ(testing_support::runProgram({script.string()}, &printed), 0) << printed;
    EXPECT_EQ(QString::fromStdString(printed).split(u'\n', Qt::SkipEmptyParts), args.mid(1));
}

// The command-line page as a person reaches it with Next, on a scheme that
// lists it: the line names the OST first, every argument quoted as a POSIX
// shell reads it; "Copy to clipboard" copies the selection only; "Create
// bat file" writes a script whose line reads back to the same choices.
TEST(WizardPages, TheCommandLinePageShowsCopiesAndSavesTheLineOfTheChoices)
{
    testing_support::TempDir dir;
    QFile embedded(":/resources/TARVELCONVERTERXML");
    ASSERT_TRUE(embedded.open(QIODevice::ReadOnly));
    const QString shown = QString::fromUtf8(embedded.readAll())
                              .replace("<!-- <page class=\"Cmd\" caption=\"Command line\"/> -->",
                                       "<page class=\"Cmd\" caption=\"Command line\"/>");
    ASSERT_TRUE(shown.contains("<page class=\"Cmd\""));
    fs::create_directories(dir / "prog" / "XML");
    testing_support::writeFileBytes(dir / "prog" / "XML" / "TarvelConverter.xml", shown.toStdString());

    const fs::path ost = dir / "it's a \"mail\" file $HOME.ost";
    fs::create_symlink(testing_support::requireSharedFile("tika_various_body_types.pst"), ost);
    const fs::path pst = dir / "out `date` \\ here.pst";
    Wizard w(dir);
    ASSERT_NE(w.prepare(ost, pst), nullptr);
    // An option with a value of its own on the line.
    const QString done = qpath(dir / "done's \"here\"");
    fs::create_directories(dir / "done's \"here\"");
    w.options().ProcessedFiles()->setProperty("SuccessFolder", done);
    w.click(TWizardButton::wbNext);
    auto* cmd = w.page<TWizardCmdFrame>();
    ASSERT_NE(cmd, nullptr) << "Next from the destination shows the command line";
    const QString line = cmd->mmoCmd()->toPlainText();
    saveShot(w.form, "wizard-cmd");

    const QStringList args = splitCommandText(line);
    ASSERT_GE(args.size(), 3) << line.toStdString();
    EXPECT_EQ(args.mid(0, 3), QStringList({QCoreApplication::applicationFilePath(), qpath(ost), qpath(pst)}))
        << line.toStdString();
    EXPECT_TRUE(args.contains(done)) << line.toStdString();
    // The shell itself reads the same words.
    const fs::path echo = dir / "echo.sh";
    testing_support::writeFileBytes(echo, "set -- " + line.toStdString() + "\nfor a; do printf '%s\\n' \"$a\"; done\n");
    std::string printed;
    ASSERT_EQ(testing_support::runProgram({"/bin/sh", echo.string()}, &printed), 0) << printed;
    EXPECT_EQ(QString::fromStdString(printed).split(u'\n', Qt::SkipEmptyParts), args);

    // Nothing selected: nothing copied. Everything selected: the line.
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText("before");
    QTest::mouseClick(cmd->findChild<QPushButton*>("bnCopy"), Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), "before");
    cmd->mmoCmd()->setFocus();
    QTest::keySequence(cmd->mmoCmd(), QKeySequence::SelectAll);
    QTest::mouseClick(cmd->findChild<QPushButton*>("bnCopy"), Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), line);

    // A name without an extension gets ".sh"; the script's line, parsed back
    // by the program's own keys, gives the same choices.
    TFileNameDialog saved = FileNameDialog();
    QString title;
    FileNameDialog() = [&](QWidget*, const QString& caption, const QString&, const QString&, bool) {
        title = caption;
        return qpath(dir / "convert");
    };
    QTest::mouseClick(cmd->findChild<QPushButton*>("bnSave"), Qt::LeftButton);
    FileNameDialog() = saved;
    EXPECT_EQ(title, "Save bat file as");
    const fs::path script = dir / "convert.sh";
    ASSERT_TRUE(fs::exists(script));
    EXPECT_TRUE((fs::status(script).permissions() & fs::perms::owner_exec) != fs::perms::none);
    const QString text = QString::fromStdString(testing_support::readFileBytes(script));
    ASSERT_TRUE(text.startsWith("#!/bin/sh\n")) << text.toStdString();
    const QStringList again = splitCommandText(text.mid(10).trimmed());
    EXPECT_EQ(again, args);
    TXMLCommandKeys keys(w.form.SchemeRoot()->FindNode("cmd"), w.form.SchemeRoot()->FindNode("converters"),
                         w.form.SchemeRoot()->FindNode("filter"));
    ASSERT_TRUE(keys.ProcessCommandLine(again));
    EXPECT_EQ(keys.GetProperties()->Destination(), qpath(pst));
    ASSERT_EQ(keys.GetList().Count(), 1);
    EXPECT_EQ(keys.GetList().GetPath(0), qpath(ost));
    EXPECT_EQ(keys.GetProperties()->ProcessedFiles()->property("SuccessFolder").toString(), done);
}

namespace {

// The key goes where a person's typing goes: the window's focused control.
void pressReturn(QWidget& window)
{
    QWidget* focused = window.focusWidget();
    QTest::keyClick(focused ? focused : &window, Qt::Key_Return);
}

}  // namespace

// A person who types the source and then only presses Return: each page
// gives the focus to its first control, and Return is Next (Start's
// conversion page, then Close), never Cancel.
TEST(WizardPages, ReturnOnEachPageMovesOnWithTheFocusOnThePagesFirstControl)
{
    testing_support::TempDir dir;
    const fs::path pst = dir / "out.pst";
    Wizard w(dir);
    w.form.activateWindow();
    auto* sourcePage = w.page<TTarvelSourceWizardFrame>();
    ASSERT_NE(sourcePage, nullptr);
    EXPECT_EQ(w.form.focusWidget(), sourcePage->edSource());
    QTest::keyClicks(w.form.focusWidget(), qpath(testing_support::requireSharedFile("tghanem_user1_test_lab.pst")));
    saveShot(w.form, "wizard-return-source");
    pressReturn(w.form);

    auto* folders = w.page<TTarvelSourceFoldersWizardFrame>();
    ASSERT_NE(folders, nullptr);
    ASSERT_TRUE(w.waitForTree(*folders));
    EXPECT_EQ(w.form.focusWidget(), folders->Tree())
        << "the tree, built after the page was entered, not "
        << (w.form.focusWidget() ? w.form.focusWidget()->metaObject()->className() : "nothing");
    EXPECT_TRUE(w.button(TWizardButton::wbNext)->isDefault());
    saveShot(w.form, "wizard-return-folders");
    pressReturn(w.form);
    EXPECT_EQ(w.ended, 0) << "Return closed the program";

    auto* dest = w.page<TTarvelDestinationWizardFrame>();
    ASSERT_NE(dest, nullptr);
    EXPECT_EQ(w.form.focusWidget(), dest->edDest());
    EXPECT_TRUE(w.button(TWizardButton::wbNext)->isDefault());
    dest->edDest()->clear();
    QTest::keyClicks(w.form.focusWidget(), qpath(pst));
    saveShot(w.form, "wizard-return-destination");
    w.answerModals();
    pressReturn(w.form);

    auto* process = w.page<TTarvelWizardProcessFrame>();
    ASSERT_NE(process, nullptr);
    ASSERT_TRUE(waitFor([&] { return process->Ran() && !w.finalMessage.isEmpty(); })) << "the run never ended";
    EXPECT_TRUE(w.finalMessage.contains("Process complete!")) << w.finalMessage.toStdString();
    EXPECT_TRUE(w.button(TWizardButton::wbCancel)->isDefault());
    saveShot(w.form, "wizard-return-process");
    EXPECT_EQ(w.ended, 0);
    pressReturn(w.form);
    EXPECT_EQ(w.ended, 1) << "Return on the finished run is Close";
    EXPECT_TRUE(fs::exists(pst));
}

// Reached with Next while the choices allow no run, the conversion page says
// why instead of showing an empty list.
TEST(WizardPages, TheConversionPageSaysWhyNothingCanStart)
{
    testing_support::TempDir dir;
    const fs::path bogus = dir / "notes.ost";
    testing_support::writeFileBytes(bogus, "these are notes, not an Outlook file\n");
    const struct {
        const char* name;
        fs::path source;
        bool untickAll;
        const char* reason;
    } cases[] = {
        {"no folder ticked", testing_support::requireSharedFile("tghanem_user1_test_lab.pst"), true,
         "No folder is chosen"},
        {"a file that cannot be read", bogus, false, "The source file cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir home;
        Wizard w(home);
        TTarvelSourceFoldersWizardFrame* folders = w.chooseSource(qpath(c.source));
        ASSERT_NE(folders, nullptr);
        ASSERT_TRUE(w.waitForTree(*folders));
        if (c.untickAll) {
            for (QTreeWidgetItemIterator it(folders->Tree()); *it; ++it)
                (*it)->setCheckState(0, Qt::Unchecked);
        }
        w.chooseDestination(qpath(home / "out.pst"));
        EXPECT_FALSE(w.button(TWizardButton::wbStart)->isEnabled());
        w.click(TWizardButton::wbNext);
        auto* process = w.page<TTarvelWizardProcessFrame>();
        ASSERT_NE(process, nullptr);
        QTest::qWait(50);
        EXPECT_FALSE(process->Busy()) << "no run starts";
        EXPECT_TRUE(process->Reason()->isVisible());
        EXPECT_TRUE(process->Reason()->text().startsWith(c.reason)) << process->Reason()->text().toStdString();
        EXPECT_FALSE(process->View()->isVisible());
        EXPECT_FALSE(fs::exists(home / "out.pst"));
        saveShot(w.form,
                 QStringLiteral("wizard-process-nothing-to-start-%1").arg(c.untickAll ? "unticked" : "unreadable"));
        w.click(TWizardButton::wbCancel);
        EXPECT_EQ(w.ended, 1);
    }
}
