/*
 * Gathers small independent helpers; the one lasting state is the about box factory that
 * AboutFormClass holds.
 */
#include "app/widgets/window_helpers.h"

#include "app/widgets/guarded_handler.h"

namespace app {

QList<QObject*> ComponentsOf(const QObject& owner, std::initializer_list<const QMetaObject*> classes)
{
    QList<QObject*> found;
    for (QObject* child : owner.findChildren<QObject*>()) {
        for (const QMetaObject* meta : classes) {
            // Comparing meta-object addresses accepts the exact class only; a class without
            // Q_OBJECT reports its base's meta-object and so counts as that base.
            if (child->metaObject() == meta) {
                found.append(child);
                break;
            }
        }
    }
    return found;
}

int IndexOfName(const TNamedImageList& images, const QString& name)
{
    for (int i = 0; i < images.names.size(); ++i)
        if (images.names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QColor GetPanelBorderColor()
{
    return QColor(211, 211, 211);
}

QAction* CreateMenuItem(QMenu* parent, const QString& caption, std::function<void()> onClick,
                        const QKeySequence& shortcut, const QString& name)
{
    auto* action = new QAction(caption, parent);
    action->setShortcut(shortcut);
    if (!name.isEmpty())
        action->setObjectName(name);
    // An empty std::function throws when called, so it is not connected. With the action as
    // context, the connection ends with it.
    if (onClick)
        QObject::connect(action, &QAction::triggered, action, Guarded([onClick = std::move(onClick)] { onClick(); }));
    if (parent)
        parent->addAction(action);
    return action;
}

TAboutFormClass& AboutFormClass()
{
    // Made at the first call and empty until start-up code assigns through the returned reference.
    static TAboutFormClass aboutClass;
    return aboutClass;
}

}  // namespace app
