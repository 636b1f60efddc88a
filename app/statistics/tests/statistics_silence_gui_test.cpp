// Switched off, the statistics client stays silent while the windows are
// used, the wizard's pages included: no connection, no thread, no socket.

#include "app/about/uni_about_dialog.h"
#include "app/help/data_module_help.h"
#include "app/keyhelp/cmd_help_dialog.h"
#include "app/statistics/analytics.h"
#include "app/statistics/analytics_client.h"
#include "app/statistics/tests/local_receiver.h"
#include "app/tests/gui_test_support.h"
#include "app/widgets/window_helpers.h"
#include "app/wizard/main_wizard_form.h"
#include "engine/options/tarvel_properties.h"
#include "options/cmdline/converter_command_keys.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using options::TConverterCommandKeys;

namespace {

// The threads of the process but those of Qt's own pool, which come and go
// as the windows lay out and draw; the client's worker is not among those.
QStringList threadsOutsideQtsPool()
{
    QStringList names = app_test::ThreadNames();
    names.removeAll(QStringLiteral("Thread (pooled)"));
    return names;
}

TEST(StatisticsOff, UsingTheWindowsSendsNothing)
{
    app_test::LocalReceiver receiver;
    app::TAnalytics client(QStringLiteral("TarvelConverter"));
    app::TStatisticsSettings settings;
    settings.Endpoint = receiver.url();
    client.SetSettings(settings);
    client.SetActive(false);  // as the program does right after creating it
    // The program's own client, which the wizard's pages report to, knows
    // the receiver too and is off as the program leaves it.
    app::TAnalytics& programClient = app::AnalyticsClient();
    programClient.SetSettings(settings);

    // The windows' own threads (if the platform makes any) come first; the
    // wizard is open from the start, as in the program.
    {
        app::TUniAboutDlg warmUp(app::TRegInfo::Create(), {});
        warmUp.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&warmUp));
    }
    testing_support::TempDir dir;
    app::TDataModuleHelp wizardHelp(app::TDataModuleHelp::TSetup{QString::fromStdString((dir / "prog").string())});
    std::unique_ptr<app::TProjectData> data = app_test::createProjectData(dir);
    app::TVoTarvelWizardForm wizard(*data, wizardHelp, {});
    wizard.OnEndProcess = [] {};
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_TRUE(wizard.isVisible());
    const QStringList threads = threadsOutsideQtsPool();
    const int sockets = app_test::SocketCount();

    engine::TTarvelProperties options;
    TConverterCommandKeys keys(&options);
    app::TDataModuleHelp help;
    const app::TAboutFormClass saved = app::AboutFormClass();
    app::RegisterUniAboutDialog();
    for (int round = 0; round < 2; ++round) {
        // Every page of the wizard entered, forward and back.
        for (const app::TWizardButton button :
             {app::TWizardButton::wbNext, app::TWizardButton::wbNext, app::TWizardButton::wbNext,
              app::TWizardButton::wbBack, app::TWizardButton::wbBack, app::TWizardButton::wbBack})
            QTest::mouseClick(wizard.button(button), Qt::LeftButton);
        for (const char* page : {"SourceOST", "SourceFolders", "DestinationPST", "ConvertProcess"})
            client.sendPageview(QString::fromLatin1(page), QStringLiteral("page"));
        app_test::WhenModal([] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
        help.miAbout()->trigger();
        app_test::WhenModal([] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
        app::ShowCommandKeysHelp(&keys, QStringLiteral("<b>page</b>"));
        help.FillLangMenu();
    }
    EXPECT_FALSE(client.Active());
    EXPECT_FALSE(client.HasWorker());
    EXPECT_FALSE(programClient.Active());
    EXPECT_FALSE(programClient.HasWorker());
    EXPECT_EQ(threadsOutsideQtsPool(), threads);
    EXPECT_EQ(app_test::SocketCount(), sockets);
    EXPECT_FALSE(receiver.waitForConnection(300));
    EXPECT_EQ(receiver.connections(), 0);
    app::AboutFormClass() = saved;
    programClient.SetSettings({});
}

}  // namespace
