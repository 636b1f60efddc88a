/*
 * Keeps maps from names and identifiers to factories, so objects can be created from names found
 * in data. Registering and looking up both upper-case the name, so "SourceOST" and "sourceost"
 * meet under SOURCEOST; lookups use find(), so an unknown name adds no entry.
 */
#include "app/wizard/wizard_manager.h"

namespace app {

void TWizardManager::RegisterClass(TWizardFrameClass frameClass, const QString& name)
{
    FClasses[name.toUpper()] = std::move(frameClass);
}

TWizardFrameClass TWizardManager::GetFrameClass(const QString& name) const
{
    const auto found = FClasses.find(name.toUpper());
    return found == FClasses.end() ? TWizardFrameClass() : found->second;
}

TWizardManager& WizardManager()
{
    // Built on the first call, so static initialisers in other units can register in whatever
    // order they run.
    static TWizardManager manager;
    return manager;
}

void RegisterWizardFrame(TWizardFrameClass frameClass, const QString& name)
{
    WizardManager().RegisterClass(std::move(frameClass), name);
}

void TClassManager::RegisterClass(const QString& name, TClassFactory factory)
{
    FClasses[name.toUpper()] = std::move(factory);
}

TClassFactory TClassManager::GetClass(const QString& name) const
{
    const auto found = FClasses.find(name.toUpper());
    return found == FClasses.end() ? TClassFactory() : found->second;
}

void TClassManager::RegisterInterface(const QUuid& id, TInterfaceFactory factory)
{
    FIntf[id] = std::move(factory);
}

std::shared_ptr<QObject> TClassManager::GetInterface(const QUuid& id) const
{
    const auto found = FIntf.find(id);
    // An empty factory counts as none; calling it would throw std::bad_function_call.
    return found == FIntf.end() || !found->second ? nullptr : found->second();
}

TClassManager& ClassManager()
{
    static TClassManager manager;
    return manager;
}

}  // namespace app
