#include "app/cmdline/command_keys.h"
#include "app/cmdline/command_line_run.h"
#include "engine/options/tarvel_properties.h"
#include "options/text_log_file_sink.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvel"));

    SetTextLogFactory(CreateTextLogFileSink);
    QTextStream err(stderr);
    engine::TTarvelProperties options;
    TCustomProperties::MarkCreatedCmd(options);
    app::TCommandKeys keys(options);
    const app::TCommandLineResult result =
        app::RunCommandLine(QCoreApplication::arguments(), &keys, app::ConverterFactory(), err);
    if (!result.handled) {
        // The wizard would start here; this build has none.
        err << "Usage: tarvel [-fo|-rename] [log LOGFILE] SOURCE.ost [DESTINATION.pst]\n";
        err.flush();
    }
    return result.exitCode;
}
