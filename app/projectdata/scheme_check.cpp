/*
 * Compares a loaded scheme with what the program registered and throws app::Error at the first
 * name without a match. CheckTasks runs the wizard half, whose exceptions become a message for the
 * handler, and then the converter half, whose errors go on to the caller. The wizard half finds
 * the wizard element, walks its pages and then goes through the layout, where every tool brings in
 * a scheme file of its own. InstallTaskCheck hangs all this on TProjectData, which passes itself
 * and its scheme at the time of the call.
 */
#include "app/projectdata/scheme_check.h"

#include "app/app_error.h"
#include "app/projectdata/project_data.h"

namespace app {

using foundation::TxmlNode;

namespace {

const QString kWizard = QStringLiteral("wizard");

}  // namespace

TSchemeCheck::TSchemeCheck(const ISchemeRegistries& registries, const SchemeLoader& loader, QString xmlFolder,
                           QString schemeName)
    : m_registries(registries), m_loader(loader), m_xmlFolder(std::move(xmlFolder)), m_schemeName(std::move(schemeName))
{
}

void TSchemeCheck::CheckTasks(const TxmlNode& scheme, const WizardErrorHandler& onWizardError) const
{
    // A wizard error stops only the wizard half: the converters are checked afterwards in either
    // case. With an empty handler the message is dropped.
    try {
        CheckWizards(scheme);
    } catch (const std::exception& e) {
        if (onWizardError)
            onWizardError(QString::fromUtf8(e.what()));
    }
    CheckConverters(scheme);
}

void TSchemeCheck::CheckPages(const TxmlNode& wizard, const QString& fileName) const
{
    // Categories may nest to any depth. fileName is passed down only so that the message can name
    // the XML file at fault.
    for (const auto& child : wizard.Nodes()) {
        if (child->IsName(QStringLiteral("category"))) {
            CheckPages(*child, fileName);
        } else if (child->IsName(QStringLiteral("page"))) {
            const QString pageClass = child->GetValues(QStringLiteral("class"));
            if (!m_registries.hasPageClass(pageClass))
                throw Error(QLatin1String("Page ") + pageClass + QLatin1String(" not exists\rXML: ") + fileName);
        }
    }
}

void TSchemeCheck::CheckWizards(const TxmlNode& scheme) const
{
    // Follows the file that holds the wizard element, so it changes below when the wizard has a
    // file of its own.
    QString fileName = m_xmlFolder + m_schemeName + QLatin1String(".xml");
    const TxmlNode* wizard = scheme.FindNode(kWizard);
    // Owns the tree that wizard may point into, so it must live until CheckPages is done.
    std::unique_ptr<TxmlNode> wizardFile;
    if (!wizard) {
        const TxmlNode* converters = scheme.FindNode(QStringLiteral("converters"));
        const QString name = converters ? converters->GetValues(kWizard) : QString();
        if (name.isEmpty())
            throw Error(QLatin1String("No wizard found\rXML: ") + fileName);
        fileName = m_xmlFolder + name + QLatin1String(".xml");
        // parse leaves include elements in place and CheckPages passes over them, so only pages
        // written in this file itself are looked at.
        wizardFile = SchemeLoader::parse(fileName);
        wizard = wizardFile->FindNode(kWizard);
        if (!wizard)
            throw Error(QLatin1String("No wizard found: ") + fileName);
    }
    CheckPages(*wizard, fileName);
    // The layout is taken from the scheme itself, even when the wizard came from another file.
    if (const TxmlNode* layout = scheme.FindNode(QStringLiteral("layout")))
        CheckLayout(*layout);
}

void TSchemeCheck::CheckLayout(const TxmlNode& layout) const
{
    for (const auto& item : layout.Nodes()) {
        if (item->IsName(QStringLiteral("browse")) || item->IsName(QStringLiteral("info"))) {
            const QString name = item->GetValues(QStringLiteral("name"));
            if (!name.isEmpty() && !m_registries.hasClass(name))
                throw Error(QLatin1String("No class found: ") + name);
        } else if (item->IsName(QStringLiteral("tools"))) {
            for (const auto& tool : item->Nodes()) {
                if (!tool->IsName(QStringLiteral("tool")))
                    continue;
                const QString name = tool->GetValues(kWizard);
                const QString fileName = m_xmlFolder + name + QLatin1String(".xml");
                // Unlike the main wizard's own file, a tool's scheme is loaded with its includes
                // expanded, so included pages are checked too.
                const std::unique_ptr<TxmlNode> toolScheme = m_loader.load(fileName);
                const TxmlNode* wizard = toolScheme->FindNode(kWizard);
                if (!wizard)
                    throw Error(QLatin1String("Can not find wizard for tool\r") + name);
                CheckPages(*wizard, fileName);
                const QString properties = tool->GetValues(QStringLiteral("properties"));
                if (!properties.isEmpty() && !m_registries.hasClass(properties))
                    throw Error(QLatin1String("Tools properties class not found\r") + properties);
            }
        }
    }
}

void TSchemeCheck::CheckConverters(const TxmlNode& scheme) const
{
    const TxmlNode* converters = scheme.FindNode(QStringLiteral("converters"));
    if (!converters)
        return;
    // A null mapper means that convert types cannot be turned into task numbers, so there is
    // nothing to compare.
    const std::unique_ptr<IConvertTypeMapper> mapper = m_registries.createConvertTypeMapper();
    if (!mapper)
        return;
    for (const auto& convert : converters->Nodes()) {
        if (!convert->IsName(QStringLiteral("convert")))
            continue;
        // The word may stand anywhere in the options text and in any case; such an entry needs no
        // task.
        if (convert->GetValues(QStringLiteral("options")).contains(QLatin1String("noconv"), Qt::CaseInsensitive))
            continue;
        const QString value = convert->GetValues(QStringLiteral("value"));
        // The number is the ordinal plus the origin of the options class: ordinal 2 with origin
        // 100 asks for task 102.
        if (!m_registries.hasTask(mapper->taskNumber(value)))
            throw Error(QLatin1String("Can not find convert task for ") + value);
    }
}

void InstallTaskCheck(const ISchemeRegistries& registries, TSchemeCheck::WizardErrorHandler onWizardError)
{
    TProjectData::setSchemeCheck(
        [&registries, onWizardError = std::move(onWizardError)](const TProjectData& module, const TxmlNode& scheme) {
            // This loader has neither a name mapper nor a condition, so in tool schemes an include
            // with an "if" is left out and a "[" name is used as written.
            const SchemeLoader loader;
            TSchemeCheck(registries, loader, module.xmlFolder(), module.schemeName()).CheckTasks(scheme, onWizardError);
        });
}

}  // namespace app
