// The window tests run inside the program's application object, with the
// program's registrations, so that the windows behave as in the program.

#include "app/startup/program_application.h"
#include "app/startup/program_units.h"
#include "app/startup/program_windows_module.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app::TProgramApplication application(argc, argv);
    app::InitAppResources();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Pellory Tarvel"));
    app::RegisterProgramUnits([](const QString& message) { ADD_FAILURE() << message.toStdString(); },
                              &app::ProgramWindowsModule());
    return RUN_ALL_TESTS();
}
