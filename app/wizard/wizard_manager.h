#pragma once
// The program-wide registries the scheme names classes through: wizard page
// frames by scheme page name, and other classes by name with factories of
// interfaces by identifier. Page units register at start-up; the wizard
// creates a page's frame from the name its scheme gives.

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>

class QWidget;

namespace app {

class TCommonWizardFrame;

// Makes a page frame on its parent (the wizard's page area).
using TWizardFrameClass = std::function<TCommonWizardFrame*(QWidget* parent)>;

class TWizardManager {
public:
    // A later class of the same name replaces the earlier one. Names
    // compare without regard to case.
    void RegisterClass(TWizardFrameClass frameClass, const QString& name);
    // Empty when the name was never registered.
    TWizardFrameClass GetFrameClass(const QString& name) const;
    bool HasFrameClass(const QString& name) const { return static_cast<bool>(GetFrameClass(name)); }

private:
    std::map<QString, TWizardFrameClass> FClasses;  // keys upper-cased
};

TWizardManager& WizardManager();

void RegisterWizardFrame(TWizardFrameClass frameClass, const QString& name);

template <class Frame>
void RegisterWizardFrame(const QString& name)
{
    RegisterWizardFrame([](QWidget* parent) -> TCommonWizardFrame* { return new Frame(parent); }, name);
}

// Classes the scheme names outside the wizard pages (layout items, secondary
// wizard forms, tool options), and interfaces made by identifier.
using TClassFactory = std::function<std::unique_ptr<QObject>(QObject* parent)>;
using TInterfaceFactory = std::function<std::shared_ptr<QObject>()>;

class TClassManager {
public:
    void RegisterClass(const QString& name, TClassFactory factory);
    // Empty when the name is unknown.
    TClassFactory GetClass(const QString& name) const;
    void RegisterInterface(const QUuid& id, TInterfaceFactory factory);
    // A new object of the registered factory; null when there is none.
    std::shared_ptr<QObject> GetInterface(const QUuid& id) const;

private:
    std::map<QString, TClassFactory> FClasses;  // keys upper-cased
    std::map<QUuid, TInterfaceFactory> FIntf;
};

TClassManager& ClassManager();
inline TClassFactory GetClass(const QString& name)
{
    return ClassManager().GetClass(name);
}

}  // namespace app
