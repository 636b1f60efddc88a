#include "app/dialogs/message_box_window.h"

#include "app/startup/product.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace app {

namespace {

// What a title bar keeps beside its title: the window's icon and its
// buttons (close, and often minimise and maximise), with their margins.
constexpr int kTitleBarControls = 140;

}  // namespace

void FitTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    // Title bars mostly draw their text bold.
    QFont font = box.font();
    font.setBold(true);
    const int wanted = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + kTitleBarControls;
    // The box sizes itself from its layout when it is shown: a spacer as
    // wide as the title is what it keeps to.
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

void ShowMessageBoxWindow(const QString& shown, engine::TMsgDlgType type, Qt::TextFormat format, QWidget* parent)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (type) {
    case engine::TMsgDlgType::mtWarning:
        icon = QMessageBox::Warning;
        break;
    case engine::TMsgDlgType::mtError:
        icon = QMessageBox::Critical;
        break;
    case engine::TMsgDlgType::mtInformation:
        icon = QMessageBox::Information;
        break;
    case engine::TMsgDlgType::mtConfirmation:
        icon = QMessageBox::Question;
        break;
    case engine::TMsgDlgType::mtCustom:
        break;
    }
    QMessageBox box(icon, ApplicationTitle(), shown, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("MessageDialog"));
    box.setTextFormat(format);
    // The text can be selected and copied, to pass an error on.
    Qt::TextInteractionFlags flags = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    if (format == Qt::RichText)
        flags |= Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard;
    box.setTextInteractionFlags(flags);
    FitTitle(box);
    box.exec();
}

}  // namespace app
