/*
 * Keeps the program-wide registries in function-local statics, each built on first use, so code
 * that registers during static initialisation finds them ready. Task and combine look-ups return
 * copies, or an empty function for an unknown key. Nothing here locks, so registration must not
 * overlap with look-ups on other threads.
 */
#include "engine/converter/converter_manager.h"

#include <stdexcept>

namespace engine {

void TConverterManager::SetTask(int Index, TCustomTaskClass Value)
{
    if (!FTasks.emplace(Index, std::move(Value)).second)
        throw std::invalid_argument("task class already registered for convert type " + std::to_string(Index));
}

void TConverterManager::RegisterTask(const TByteSet& IndexSet, int Origin, const TCustomTaskClass& TaskClass)
{
    // The set is walked in rising order and SetTask may throw midway. With {1, 2, 5} and Origin
    // 100, a taken 102 leaves 101 registered and 105 untried.
    for (const std::uint8_t i : IndexSet)
        SetTask(Origin + i, TaskClass);
}

void TConverterManager::RegisterTaskForce(const TByteSet& IndexSet, const TCustomTaskClass& TaskClass)
{
    for (const std::uint8_t i : IndexSet)
        FTasks.insert_or_assign(int(i), TaskClass);
}

TCustomTaskClass TConverterManager::GetTask(int Index) const
{
    auto it = FTasks.find(Index);
    return it == FTasks.end() ? TCustomTaskClass() : it->second;
}

void TConverterManager::RegisterCombine(const QString& ConvertType, TCombineFunction Combine)
{
    if (!FCombine.emplace(ConvertType, std::move(Combine)).second)
        throw std::invalid_argument("combine function already registered for " + ConvertType.toStdString());
}

TCombineFunction TConverterManager::GetCombine(const QString& ConvertType) const
{
    auto it = FCombine.find(ConvertType);
    return it == FCombine.end() ? TCombineFunction() : it->second;
}

TConverterManager& ConverterManager()
{
    static TConverterManager manager;
    return manager;
}

namespace {

std::vector<TConverterNotifyClass>& notifyClasses()
{
    static std::vector<TConverterNotifyClass> classes;
    return classes;
}

}  // namespace

void RegisterNotify(TConverterNotifyClass Notify)
{
    notifyClasses().push_back(std::move(Notify));
}

const std::vector<TConverterNotifyClass>& NotifyClasses()
{
    // This is the live list: a later RegisterNotify may reallocate it, so iterators must not be
    // kept across one.
    return notifyClasses();
}

void ClearNotifyClasses()
{
    notifyClasses().clear();
}

TConverterClass& ConverterClass()
{
    static TConverterClass converterClass;
    return converterClass;
}

}  // namespace engine
