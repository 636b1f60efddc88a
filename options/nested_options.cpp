/*
 * Copies one format option group into another by listing the target's own published properties, so
 * the target's class decides which values are taken over.
 */
#include "options/nested_options.h"

#include "options/custom_properties.h"
#include "options/property_list.h"

namespace options {

TCustomFormatProperties::TCustomFormatProperties(TCustomProperties* owner) : QObject(owner), FOwner(owner) {}

bool TCustomFormatProperties::ShowWizardPage(const QString&, TCustomProperties*)
{
    return true;
}

void TCustomFormatProperties::Assign(const TCustomFormatProperties& other)
{
    CopyPropertyList(*ListPersistentProperties(*this), other, *this);
}

}  // namespace options
