#include "app/cmdline/converter_run.h"

#include "app/cmdline/progress_line.h"

#include "engine/converter/custom_converter.h"
#include "engine/converter/gui_task_controller.h"
#include "engine/converter/tarvel_converter.h"
#include "platform/system/file_name_bytes.h"

#include <QFileInfo>

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace app {

using options::TCustomProperties;

namespace {

// With a log file the run answers from its policy and writes messages to
// the log; without one it is the asking controller, which asks through the
// dialogs (without a display there are none: what it would ask is logged
// and answered with cancel).
std::unique_ptr<engine::TCustomTaskController>
makeController(engine::TCustomConverter& converter, TForceFileOperation force, engine::ITaskControllerDialogs* dialogs)
{
    std::unique_ptr<engine::TCustomTaskController> controller;
    if (converter.Properties()->GetLogFileName().isEmpty())
        controller = std::make_unique<engine::TGUITaskController>(&converter, dialogs);
    else
        controller = std::make_unique<engine::TCustomTaskController>(&converter);
    controller->SetForce(force);
    return controller;
}

class EngineConversion final : public IConversion {
public:
    EngineConversion(std::unique_ptr<engine::TCustomConverter> converter, TForceFileOperation force,
                     engine::ITaskControllerDialogs* dialogs)
        : m_converter(std::move(converter)), m_controller(makeController(*m_converter, force, dialogs))
    {
        m_converter->setController(m_controller.get());
        if (auto* tarvel = dynamic_cast<engine::TTarvelConverter*>(m_converter.get()); tarvel && isatty(2)) {
            tarvel->OnFolderProgress = [this](engine::TTarvelConverter& sender, int current, bool&) {
                // The width is asked each time: the terminal may be resized.
                const QString line = FitProgressLine(
                    sys::PrintableFileName(sender.CurrentFolder()),
                    QStringLiteral("%1 of %2").arg(current).arg(sender.CurrentFolderMessageCount()),
                    TerminalColumns(2));
                std::fprintf(stderr, "\r\033[K%s", qPrintable(line));
                m_progressShown = true;
            };
        }
    }
    ~EngineConversion() override { ClearProgressLine(); }

    void Execute() override
    {
        m_converter->Execute();
        ClearProgressLine();
    }

    std::optional<TRunSummary> Summary() const override
    {
        const auto* tarvel = dynamic_cast<const engine::TTarvelConverter*>(m_converter.get());
        if (!tarvel)
            return std::nullopt;
        return TRunSummary{tarvel->ItemsConverted(), tarvel->FoldersLeftOut(),
                           QFileInfo(tarvel->Properties().Destination()).absoluteFilePath()};
    }

    void ClearProgressLine() override
    {
        if (m_progressShown.exchange(false))
            std::fputs("\r\033[K", stderr);
    }

private:
    std::unique_ptr<engine::TCustomConverter> m_converter;
    std::unique_ptr<engine::TCustomTaskController> m_controller;
    // A progress line stands on the terminal, not yet ended by a line break.
    std::atomic<bool> m_progressShown{false};
};

}  // namespace

TConverterFactory EngineConverterFactory(const foundation::TxmlNode* scheme, engine::ITaskControllerDialogs* dialogs)
{
    return [scheme, dialogs](TCustomProperties& options, TForceFileOperation force) -> std::unique_ptr<IConversion> {
        const engine::TConverterClass& make = engine::ConverterClass();
        if (!make)
            return nullptr;
        std::unique_ptr<engine::TCustomConverter> converter = make(&options);
        converter->Progress().Load(QString::fromUtf8(options.GetConvertTypeCmd()), scheme);
        return std::make_unique<EngineConversion>(std::move(converter), force, dialogs);
    };
}

}  // namespace app
