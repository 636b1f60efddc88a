#pragma once
// Small window helpers shared by the wizard, its pages and the dialogs:
// the children of exact classes, image lists by name, the panel border
// colour, menu items, and the base of the about box.

#include <QAction>
#include <QColor>
#include <QDialog>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>

namespace app {

// The objects under owner (at any depth) whose class is exactly one of classes (derived
// classes do not count), in the owner's order.
QList<QObject*> ComponentsOf(const QObject& owner, std::initializer_list<const QMetaObject*> classes);

// Images kept by name, as the tool bar and the language menu use them.
struct TNamedImageList {
    QStringList names;
    QList<QIcon> icons;
    void add(const QString& name, const QIcon& icon)
    {
        names.append(name);
        icons.append(icon);
    }
    QIcon icon(int index) const { return icons.value(index); }
};

// The first image whose name equals name ignoring case; -1 when none.
int IndexOfName(const TNamedImageList& images, const QString& name);

// The colour of panel borders in the program's style.
QColor GetPanelBorderColor();

// A menu item with its caption, click handler, shortcut and (when given)
// object name, added to parent when there is one.
QAction* CreateMenuItem(QMenu* parent, const QString& caption, std::function<void()> onClick,
                        const QKeySequence& shortcut = {}, const QString& name = {});

// The base of the about box: Execute shows it; onContactEmail, when set,
// is what its contact link does.
class TBaseAboutForm : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    virtual void Execute(std::function<void()> onContactEmail) = 0;
};

// The about box class the program registered at start-up.
using TAboutFormClass = std::function<std::unique_ptr<TBaseAboutForm>()>;
TAboutFormClass& AboutFormClass();

}  // namespace app
