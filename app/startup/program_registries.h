#pragma once
// The scheme check's view of what this program registered: the wizard
// manager's page frames, the class manager, the options class with its
// convert types, and the converter manager's tasks.

#include "app/projectdata/scheme_registries.h"

namespace app {

class TProgramRegistries final : public ISchemeRegistries {
public:
    bool hasPageClass(const QString& name) const override;
    bool hasClass(const QString& name) const override;
    std::unique_ptr<IConvertTypeMapper> createConvertTypeMapper() const override;
    bool hasTask(int convertType) const override;
};

// The program's registries, living as long as the process.
const ISchemeRegistries& ProgramRegistries();

}  // namespace app
