#include "engine/converter/custom_converter.h"

#include <stdexcept>

namespace engine {

TConvertResult TCustomTask::ShowMessage(const QString& Msg, TMsgDlgType MsgType)
{
    TConvertResult result = TConvertResult::crSkip;
    if (FController) {
        TGUIMessageData data{QString(), Msg, MsgType};
        FController->CustomEvent(this, kGUIMessageEvent, &data, result);
    }
    return result;
}

void TConverterManager::SetTask(int Index, TCustomTaskClass Value)
{
    if (!FTasks.emplace(Index, std::move(Value)).second)
        throw std::invalid_argument("task class already registered for convert type " + std::to_string(Index));
}

TCustomTaskClass TConverterManager::GetTask(int Index) const
{
    auto it = FTasks.find(Index);
    return it == FTasks.end() ? TCustomTaskClass() : it->second;
}

TConverterManager& ConverterManager()
{
    static TConverterManager manager;
    return manager;
}

TConverterClass& ConverterClass()
{
    static TConverterClass converterClass;
    return converterClass;
}

}  // namespace engine
