/*
 * Carries a window's bounds and maximised state to and from the settings store. Loading converts
 * the stored rectangle back to a placement, drops it if too small and fits it to the screens
 * present now, which may differ from those at saving time. Saving applies the reverse conversion,
 * so storedRect and placementOf must stay exact inverses.
 */
#include "app/dialogs/form_placement.h"

#include <QGuiApplication>
#include <QScreen>

namespace app {

namespace {

// The separator is added only when missing: both "Forms" and "Forms\" with a window named "Main"
// give "Forms\Main".
QString keyOf(const QWidget& form, const QString& path)
{
    QString key = path;
    if (!key.endsWith(QLatin1Char('\\')))
        key += QLatin1Char('\\');
    return key + form.objectName();
}

// The store's rectangle text holds (Left, Top, Right, Bottom); a placement
// keeps width and height in the last two fields.
QRect storedRect(const QRect& placement)
{
    // Chosen so that left + width and top + height yield the wanted size: a 300 by 200 window at
    // (10, 20) becomes a 290 by 180 rectangle there, and 10 + 290 = 300, 20 + 180 = 200.
    return QRect(placement.left(), placement.top(), placement.width() - placement.left(),
                 placement.height() - placement.top());
}

QRect placementOf(const QRect& stored)
{
    return QRect(stored.left(), stored.top(), stored.left() + stored.width(), stored.top() + stored.height());
}

void ignore(const foundation::IniStatus&) {}

}  // namespace

QList<QRect> AvailableScreenAreas()
{
    QList<QRect> areas;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    // The screen list includes the primary, which is already in front, so it is skipped here.
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas.append(screen->availableGeometry());
    return areas;
}

QRect ClampToScreens(const QRect& rect, const QList<QRect>& availableAreas)
{
    if (availableAreas.isEmpty())
        return rect;
    QRect area = availableAreas.front();
    // Starting below zero lets the first area win even without any overlap, which is how the
    // primary screen becomes the fallback. On equal overlaps the earlier area stays.
    qint64 best = -1;
    for (const QRect& candidate : availableAreas) {
        if (candidate.contains(rect))
            return rect;
        const QRect overlap = candidate.intersected(rect);
        const qint64 size = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (size > best) {
            best = size;
            area = candidate;
        }
    }
    // The size is cut first, so that the moves below can satisfy both edges. On a 1920 by 1080
    // area at (0, 0), a 400 by 300 window at (1800, 100) has its right edge at 2199; moved to
    // 1919, it starts at 1520.
    QRect clamped(rect.topLeft(), rect.size().boundedTo(area.size()));
    if (clamped.right() > area.right())
        clamped.moveRight(area.right());
    if (clamped.bottom() > area.bottom())
        clamped.moveBottom(area.bottom());
    if (clamped.left() < area.left())
        clamped.moveLeft(area.left());
    if (clamped.top() < area.top())
        clamped.moveTop(area.top());
    return clamped;
}

void LoadFormPlacement(QWidget& form, const QRect& defaultRect, foundation::IXMLIni& settings, const QString& path,
                       bool defaultMaximize)
{
    const QString key = keyOf(form, path);
    bool found = false;
    if (settings.FindKey(key, found) && found) {
        bool opened = false;
        ignore(settings.OpenKey(key, false, opened));
        // If the read leaves this empty, the placement comes out 0 by 0 and the size test below
        // passes over it.
        QRect stored;
        ignore(settings.ReadRect(QStringLiteral("Rect"), storedRect(defaultRect), stored));
        const QRect placement = placementOf(stored);
        if (placement.width() > 100 && placement.height() > 100)
            form.setGeometry(ClampToScreens(placement, AvailableScreenAreas()));
        bool maximize = defaultMaximize;
        ignore(settings.ReadBool(QStringLiteral("Maximize"), defaultMaximize, maximize));
        // Maximised only after the geometry is set, so that the window has normal bounds to return
        // to.
        if (maximize)
            form.setWindowState(form.windowState() | Qt::WindowMaximized);
        return;
    }
    form.setGeometry(ClampToScreens(defaultRect, AvailableScreenAreas()));
    if (defaultMaximize)
        form.setWindowState(form.windowState() | Qt::WindowMaximized);
}

void SaveFormPlacement(const QWidget& form, foundation::IXMLIni& settings, const QString& path)
{
    bool opened = false;
    if (!settings.OpenKey(keyOf(form, path), true, opened) || !opened)
        return;
    ignore(settings.WriteBool(QStringLiteral("Maximize"), false));
    if (form.isMinimized())
        return;
    // The bounds of a maximised window are those of the screen area; storing them would lose the
    // size to restore to.
    if (form.isMaximized()) {
        ignore(settings.WriteBool(QStringLiteral("Maximize"), true));
        return;
    }
    ignore(settings.WriteRect(QStringLiteral("Rect"), storedRect(form.geometry())));
}

}  // namespace app
