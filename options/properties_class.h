#pragma once
// The program's options class: how the command line, the settings and the
// wizard create the options object of a run. Set once at start-up by the
// product (before any options object is created); empty until then.

#include "options/custom_properties.h"

#include <QObject>

#include <functional>
#include <memory>

namespace options {

using TPropertiesClass = std::function<std::unique_ptr<TCustomProperties>(QObject* parent)>;

TPropertiesClass& PropertiesClass();

// An options object of the program's class made for a command-line run
// (CreatedCmd set), or for a print run (Preview set). Null when no class is set.
std::unique_ptr<TCustomProperties> CreatePropertiesCmd(QObject* parent = nullptr);
std::unique_ptr<TCustomProperties> CreatePropertiesPrint(QObject* parent = nullptr);

}  // namespace options
