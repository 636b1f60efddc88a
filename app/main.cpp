#include "app/cmdline/command_keys.h"
#include "app/cmdline/command_line_run.h"
#include "app/cmdline/converter_run.h"
#include "engine/converter/tarvel_converter.h"
#include "engine/options/tarvel_properties.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvel"));

    engine::RegisterTarvelConverter();
    app::SetConverterFactory(app::EngineConverterFactory());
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
