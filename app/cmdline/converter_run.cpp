#include "app/cmdline/converter_run.h"

#include "engine/converter/custom_converter.h"
#include "engine/converter/tarvel_converter.h"
#include "engine/converter/task_controller.h"

#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace app {

namespace {

// An existing destination is overwritten with -fo, given a free name with
// -rename and otherwise left alone: without a window nobody can be asked.
class CommandLineController final : public engine::ITaskController {
public:
    explicit CommandLineController(TForceFileOperation force) : m_force(force) {}

    void AskOverwrite(engine::TCustomTask*, QString& Dest, engine::TConvertResult& Result) override
    {
        switch (m_force) {
        case TForceFileOperation::ffoOverwrite:
            Result = engine::TConvertResult::crOK;
            return;
        case TForceFileOperation::ffoRename: {
            const QFileInfo info(Dest);
            QString candidate;
            for (int n = 1;; ++n) {
                candidate = info.path() + u'/' + info.completeBaseName() + QStringLiteral(" (%1).").arg(n) +
                            info.suffix();
                if (!QFileInfo::exists(candidate))
                    break;
            }
            Dest = candidate;
            Result = engine::TConvertResult::crOK;
            return;
        }
        case TForceFileOperation::ffoNone:
        case TForceFileOperation::ffoSkip:
            break;
        }
        std::fprintf(stderr, "tarvel: %s exists; give -fo to overwrite it or -rename for a new name\n",
                     qPrintable(Dest));
        Result = engine::TConvertResult::crSkip;
    }

    void FileNotFound(engine::TCustomTask*, QString& FileName, engine::TConvertResult& CheckResult) override
    {
        std::fprintf(stderr, "tarvel: %s not found\n", qPrintable(FileName));
        CheckResult = engine::TConvertResult::crCancel;
    }

    void CustomEvent(engine::TCustomTask*, int GUIObjectType, void* Data, engine::TConvertResult&) override
    {
        if (GUIObjectType == engine::kGUIMessageEvent && Data)
            std::fprintf(stderr, "tarvel: %s\n", qPrintable(static_cast<engine::TGUIMessageData*>(Data)->Message));
    }

private:
    TForceFileOperation m_force;
};

class EngineConversion final : public IConversion {
public:
    EngineConversion(std::unique_ptr<engine::TCustomConverter> converter, TForceFileOperation force)
        : m_converter(std::move(converter)), m_controller(force)
    {
        m_converter->setController(&m_controller);
        if (auto* tarvel = dynamic_cast<engine::TTarvelConverter*>(m_converter.get()); tarvel && isatty(2)) {
            tarvel->OnFolderProgress = [](engine::TTarvelConverter& sender, int current, bool&) {
                std::fprintf(stderr, "\r\033[K%s: %d of %d", qPrintable(sender.CurrentFolder()), current,
                             sender.CurrentFolderMessageCount());
            };
            m_progress = true;
        }
    }
    ~EngineConversion() override
    {
        if (m_progress)
            std::fprintf(stderr, "\r\033[K");
    }

    void Execute() override
    {
        m_converter->Execute();
        if (m_progress)
            std::fprintf(stderr, "\r\033[K");
    }

private:
    std::unique_ptr<engine::TCustomConverter> m_converter;
    CommandLineController m_controller;
    bool m_progress = false;
};

}  // namespace

TConverterFactory EngineConverterFactory()
{
    return [](TCustomProperties& options, TForceFileOperation force) -> std::unique_ptr<IConversion> {
        const engine::TConverterClass& make = engine::ConverterClass();
        if (!make)
            return nullptr;
        return std::make_unique<EngineConversion>(make(&options), force);
    };
}

}  // namespace app
