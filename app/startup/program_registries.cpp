/*
 * Answers the scheme check's questions from the program's live registries. Page, class and task
 * queries go straight to their managers at each call, so later registrations are seen as well. For
 * convert types a fresh options object is created and handed to a mapper, which owns it and turns
 * a type's text into a task number.
 */
#include "app/startup/program_registries.h"

#include "app/wizard/wizard_manager.h"
#include "engine/converter/converter_manager.h"
#include "options/properties_class.h"

#include <QMetaEnum>
#include <QMetaProperty>

namespace app {

using options::PropertiesClass;
using options::TCustomProperties;

namespace {

class TOptionsConvertTypeMapper final : public IConvertTypeMapper {
public:
    explicit TOptionsConvertTypeMapper(std::unique_ptr<TCustomProperties> options) : m_options(std::move(options)) {}

    int taskNumber(const QString& convertTypeValue) override
    {
        // The options object parses the text itself; the result is read back as a property by
        // name, so nothing of the concrete options class is needed here.
        m_options->SetConvertTypeCmd(convertTypeValue.toUtf8());
        const QMetaObject* meta = m_options->metaObject();
        const QMetaProperty property = meta->property(meta->indexOfProperty("ConvertType"));
        const QVariant value = property.read(m_options.get());
        int ordinal = value.toInt();
        // An enum counts by the position of its key, not by its value: with keys valued 10, 20 and
        // 30, the value 20 gives ordinal 1. When two keys share a value the later position wins,
        // and a value without a key is kept as the number itself.
        if (property.isEnumType()) {
            const QMetaEnum enumeration = property.enumerator();
            for (int i = 0; i < enumeration.keyCount(); ++i)
                if (enumeration.value(i) == value.toInt())
                    ordinal = i;
        }
        return ordinal + TCustomProperties::ConvertTypeOrigin();
    }

private:
    std::unique_ptr<TCustomProperties> m_options;
};

}  // namespace

bool TProgramRegistries::hasPageClass(const QString& name) const
{
    return WizardManager().HasFrameClass(name);
}

bool TProgramRegistries::hasClass(const QString& name) const
{
    return static_cast<bool>(ClassManager().GetClass(name));
}

std::unique_ptr<IConvertTypeMapper> TProgramRegistries::createConvertTypeMapper() const
{
    if (!PropertiesClass())
        return nullptr;
    std::unique_ptr<TCustomProperties> options = PropertiesClass()(nullptr);
    // A missing property has the index -1. Refusing it here is what lets taskNumber use the index
    // without a test.
    if (!options || options->metaObject()->indexOfProperty("ConvertType") < 0)
        return nullptr;
    return std::make_unique<TOptionsConvertTypeMapper>(std::move(options));
}

bool TProgramRegistries::hasTask(int convertType) const
{
    return static_cast<bool>(engine::ConverterManager().GetTask(convertType));
}

const ISchemeRegistries& ProgramRegistries()
{
    static const TProgramRegistries registries;
    return registries;
}

}  // namespace app
