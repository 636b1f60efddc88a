#pragma once
// The start-up check of the loaded scheme against what the program has
// registered: every wizard page must name a registered page frame, every
// layout class and tool must resolve, and every convert type must have a
// conversion task.

#include "app/projectdata/scheme_loader.h"
#include "app/projectdata/scheme_registries.h"

#include <functional>

namespace app {

class TSchemeCheck {
public:
    // Shows an error of the wizard checks and tells the message loop to end.
    using WizardErrorHandler = std::function<void(const QString& message)>;

    // registries and loader are borrowed and must outlive the check.
    // xmlFolder ends in "/"; schemeName names the scheme file (without
    // ".xml") that messages refer to.
    TSchemeCheck(const ISchemeRegistries& registries, const SchemeLoader& loader, QString xmlFolder,
                 QString schemeName);

    // CheckWizards, whose errors go to onWizardError, then CheckConverters,
    // whose errors (app::Error) reach the caller.
    void CheckTasks(const foundation::TxmlNode& scheme, const WizardErrorHandler& onWizardError) const;
    void CheckWizards(const foundation::TxmlNode& scheme) const;
    void CheckConverters(const foundation::TxmlNode& scheme) const;

private:
    void CheckPages(const foundation::TxmlNode& wizard, const QString& fileName) const;
    void CheckLayout(const foundation::TxmlNode& layout) const;

    const ISchemeRegistries& m_registries;
    const SchemeLoader& m_loader;
    QString m_xmlFolder;
    QString m_schemeName;
};

// Makes a check over registries the scheme check of every project data
// module created from now on; registries must outlive those modules.
void InstallTaskCheck(const ISchemeRegistries& registries, TSchemeCheck::WizardErrorHandler onWizardError);

}  // namespace app
