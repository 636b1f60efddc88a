/*
 * Translates a widget tree in place. At the first pass each object's untranslated text is stored
 * on the object as a dynamic property, and later passes translate from that copy, so the call can
 * be repeated after a language switch.
 */
#include "app/widgets/translation.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QVariant>
#include <QWidget>

namespace app {

namespace {

constexpr const char* kSourceText = "tarvelSourceText";

template <class T, class Get, class Set>
void translateText(T& object, Get get, Set set)
{
    // An invalid variant means no earlier pass has been here, so the object's present text is
    // still the source.
    QVariant source = object.property(kSourceText);
    if (!source.isValid()) {
        source = (object.*get)();
        object.setProperty(kSourceText, source);
    }
    const QString text = source.toString();
    if (!text.isEmpty())
        (object.*set)(Translate(text));
}

}  // namespace

void TranslateComponent(QWidget& widget)
{
    if (widget.isWindow()) {
        QVariant source = widget.property("tarvelSourceTitle");
        if (!source.isValid()) {
            source = widget.windowTitle();
            widget.setProperty("tarvelSourceTitle", source);
        }
        if (!source.toString().isEmpty())
            widget.setWindowTitle(Translate(source.toString()));
    }
    // findChildren searches at any depth but leaves out the widget itself, so a label passed in
    // directly keeps its text.
    for (QLabel* label : widget.findChildren<QLabel*>())
        if (label->textFormat() != Qt::RichText)
            translateText(*label, &QLabel::text, &QLabel::setText);
    for (QAbstractButton* button : widget.findChildren<QAbstractButton*>())
        translateText(*button, &QAbstractButton::text, &QAbstractButton::setText);
    for (QGroupBox* box : widget.findChildren<QGroupBox*>())
        translateText(*box, &QGroupBox::title, &QGroupBox::setTitle);
    for (QAction* action : widget.findChildren<QAction*>())
        translateText(*action, &QAction::text, &QAction::setText);
}

}  // namespace app
