#include "app/startup/product.h"

#include <QCoreApplication>
#include <QVariant>

namespace app {

QString ApplicationTitle()
{
    // The windows' application's display name, read as a property: without
    // a display the program loads no graphics library, and has no such name.
    const QCoreApplication* application = QCoreApplication::instance();
    const QString title = application ? application->property("applicationDisplayName").toString() : QString();
    return title.isEmpty() || title == QCoreApplication::applicationName() ? ApplicationTitleDefault() : title;
}

}  // namespace app
