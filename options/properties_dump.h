#pragma once
// The options dump of an error report: the options object's saved properties
// and its convert type under the key "properties" of "Properties.xml" in the
// temporary folder. An existing file is updated in place.

#include <QObject>

namespace options {

// Nothing unless options is an options object. Throws foundation::Error when
// the file cannot be read or written.
void DumpPropertiesXML(const QObject* options);

}  // namespace options
