#include "app/startup/product.h"

#include <QGuiApplication>

namespace app {

QString ApplicationTitle()
{
    const QString title = QGuiApplication::applicationDisplayName();
    return title.isEmpty() || title == QCoreApplication::applicationName() ? ApplicationTitleDefault() : title;
}

}  // namespace app
