#include "app/startup/program_windows.h"

#include "app/app_error.h"
#include "platform/system/file_name_bytes.h"

#include <dlfcn.h>

namespace app {

namespace {

IProgramWindows*& installedWindows()
{
    static IProgramWindows* windows = nullptr;
    return windows;
}

}  // namespace

IProgramWindows* ProgramWindows()
{
    return installedWindows();
}

void InstallProgramWindows(IProgramWindows* windows)
{
    installedWindows() = windows;
}

IProgramWindows& LoadProgramWindows(const QString& programFolder)
{
    const QString path = programFolder + QLatin1Char('/') + QLatin1String(kWindowsModuleName);
    // Global, so that what the module resolves against the program is bound
    // once; never closed: its windows and registrations live as long as
    // the process.
    void* module = dlopen(sys::EncodeFileName(path).constData(), RTLD_NOW | RTLD_GLOBAL);
    if (!module)
        // dlerror names the file.
        throw Error(
            QStringLiteral("The windows of the program cannot be loaded: %1").arg(QString::fromLocal8Bit(dlerror())));
    using Entry = IProgramWindows* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(module, kWindowsModuleEntry));
    IProgramWindows* windows = entry ? entry() : nullptr;
    if (!windows)
        throw Error(QStringLiteral("The windows of the program cannot be loaded from %1: it has no %2")
                        .arg(sys::PrintableFileName(path), QLatin1String(kWindowsModuleEntry)));
    return *windows;
}

}  // namespace app
