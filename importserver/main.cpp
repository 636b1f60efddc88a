#include "importserver/server_data.h"
#include "importserver/server_form.h"
#include "platform/ipc/socket_channel.h"
#include "platform/system/broken_pipe.h"
#include "platform/system/private_temp_folder.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {

bool startedHidden()
{
    return qgetenv("TARVEL_START_HIDDEN") == "1";
}

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qgetenv("QT_QPA_PLATFORM") == "offscreen";
}

}  // namespace

int main(int argc, char* argv[])
{
    // First, so that it goes last: the private temporary folder, where the
    // socket may live, is removed once nobody uses it.
    const sys::PrivateTempFolderRelease privateTemp;

    // A client that goes away mid-reply, or a reader of the server's output
    // that has ended, must not end the server.
    sys::keepRunningWhenAReaderGoes();
    // Started hidden, the window exists but is never shown, so it needs no
    // screen: it lives on the offscreen platform, also without a display.
    const bool hidden = startedHidden();
    if (hidden && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool window = hidden || hasDisplay();
    std::unique_ptr<QCoreApplication> application;
    if (window)
        application = std::make_unique<QApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("halvex"));

    halvex::TPSTServerData data(halvex::TPSTServerData::FromEnvironment());
    std::unique_ptr<halvex::TPSTImportServerForm> form;
    if (window) {
        form = std::make_unique<halvex::TPSTImportServerForm>();
        QObject::connect(&data, &halvex::TPSTServerData::Log, form.get(), &halvex::TPSTImportServerForm::AddLog);
        QObject::connect(form.get(), &halvex::TPSTImportServerForm::Closed, &data,
                         &halvex::TPSTServerData::ShutdownServer);
    }
    if (!window || hidden) {
        QObject::connect(&data, &halvex::TPSTServerData::Log, &data,
                         [](const QString& command, const QString& description, const QString& result, bool failed) {
                             std::fprintf(stderr, "halvex: %s\t%s\t%s%s\n", qPrintable(command),
                                          qPrintable(description), failed ? "error: " : "", qPrintable(result));
                         });
    }
    QObject::connect(&data, &halvex::TPSTServerData::Finished, application.get(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    try {
        if (!data.Start()) {
            std::fprintf(stderr, "halvex: another import server is running\n");
            return 0;
        }
    } catch (const ipc::EChannelError& e) {
        std::fprintf(stderr, "halvex: %s\n", e.what());
        return 1;
    }
    if (form && !hidden)
        form->show();
    return application->exec();
}
