#pragma once
// A window's placement in the desktop settings: under the key path + "\" +
// the window's object name, "Rect" holds its left, top, width and height
// (in this order, in the settings store's rectangle text) and "Maximize"
// whether it was maximised.

#include "foundation/xml/xml_ini.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

namespace app {

// A stored width or height of 100 or less is ignored (the window keeps its
// bounds). A stored rectangle that is not wholly on one screen's available
// area is moved (and if need be shrunk) into the available area of the
// screen it overlaps most, else of the primary screen.
void LoadFormPlacement(QWidget& form, const QRect& defaultRect, foundation::IXMLIni& settings, const QString& path,
                       bool defaultMaximize);
// Writes "Maximize" false, then a normal window's "Rect", or for a
// maximised one "Maximize" true (the earlier "Rect" stays); a minimised
// window writes nothing more.
void SaveFormPlacement(const QWidget& form, foundation::IXMLIni& settings, const QString& path);

// rect moved and shrunk into the available area that suits it best.
QRect ClampToScreens(const QRect& rect, const QList<QRect>& availableAreas);
// The available areas of the screens, the primary first.
QList<QRect> AvailableScreenAreas();

}  // namespace app
