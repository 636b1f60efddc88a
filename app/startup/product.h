#pragma once
// The program-wide names fixed at start-up: the product id, which names the
// settings folder, the scheme and the web pages, and the application title
// shown in window captions.

#include <QString>

namespace app {

inline QString ProductId()
{
    return QStringLiteral("TarvelConverter");
}
inline QString ApplicationTitleDefault()
{
    return QStringLiteral("Pellory Tarvel");
}

// The title set at start-up (QGuiApplication's display name), else the default.
QString ApplicationTitle();

}  // namespace app
