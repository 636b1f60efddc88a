#include "app/cmdline/check_command_keys.h"
#include "app/cmdline/command_line_run.h"
#include "app/cmdline/converter_run.h"
#include "app/about/uni_about_dialog.h"
#include "app/help/data_module_help.h"
#include "app/keyhelp/cmd_help_dialog.h"
#include "app/statistics/analytics_client.h"
#include "foundation/process/process_helpers.h"
#include "app/projectdata/scheme_loader.h"
#include "engine/converter/tarvel_converter.h"
#include "engine/options/tarvel_options_registration.h"
#include "options/cmdline/archive_sources.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextStream>

#include <exception>
#include <memory>

namespace {

// The scheme beside the program (XML/TarvelConverter.xml), else the one
// built into it; null, reported on err, when it cannot be loaded.
std::unique_ptr<foundation::TxmlNode> loadScheme(QTextStream& err)
{
    try {
        return app::SchemeLoader().load(QCoreApplication::applicationDirPath() +
                                        QStringLiteral("/XML/TarvelConverter.xml"));
    } catch (const std::exception& e) {
        err << "tarvel: " << QString::fromUtf8(e.what()) << '\n';
        return nullptr;
    }
}

// A display the windows can appear on; the offscreen and minimal platforms
// have none a person could close a modal window on.
bool displayAvailable()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform.startsWith(QLatin1String("offscreen")) || platform.startsWith(QLatin1String("minimal")))
        return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char* argv[])
{
    const bool display = displayAvailable();
    std::unique_ptr<QCoreApplication> application =
        display ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVEL_VERSION));
    std::unique_ptr<app::TDataModuleHelp> help;
    if (display) {
        app::RegisterUniAboutDialog();
        foundation::SetOpenURLMessageHandler(
            [](const QString& text) { QMessageBox::critical(nullptr, QGuiApplication::applicationDisplayName(), text); });
        help = std::make_unique<app::TDataModuleHelp>();
        app::SetKeyHelpPresenter(
            [](TConverterCommandKeys& keys, const QString& page) { app::ShowCommandKeysHelp(&keys, page); });
    }

    // The usage statistics exist, switched off, for the whole run.
    app::AnalyticsClient().SetActive(false);
    engine::RegisterTarvelProperties();
    InitArchiveFilter();
    engine::RegisterTarvelConverter();
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    std::unique_ptr<foundation::TxmlNode> scheme;
    std::unique_ptr<TConverterCommandKeys> keys;
    // No parameters: nothing to load, the wizard's road.
    if (args.size() > 1) {
        scheme = loadScheme(err);
        if (scheme)
            keys = app::CheckCommandKeys(*scheme, err);
        if (keys && help)
            keys->OnShowAbout = [&help] { help->ShowAbout(); };
    }
    // With its command keys built, a generic run names its convert type first.
    engine::TCustomConverter::LogConvertType = keys != nullptr;
    app::SetConverterFactory(app::EngineConverterFactory(scheme.get()));
    const app::TCommandLineResult result = app::RunCommandLine(args, keys.get(), app::ConverterFactory(), err);
    if (!result.handled) {
        // The wizard would start here; this build has none.
        err << app::UsageText();
        err.flush();
    }
    return result.exitCode;
}
