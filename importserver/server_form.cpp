#include "importserver/server_form.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QVBoxLayout>

namespace halvex {

TPSTImportServerForm::TPSTImportServerForm(QWidget* parent) : QWidget(parent), lstLog(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("PSTImportServerForm"));
    resize(852, 411);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(16);
    setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lstLog);
}

void TPSTImportServerForm::AddLog(const QString& command, const QString& description, const QString& result,
                                  bool failed)
{
    auto* item = new QListWidgetItem(command + QLatin1Char('\t') + description + QLatin1Char('\t') + result, lstLog);
    item->setForeground(failed ? QColor(Qt::red) : QColor(Qt::darkBlue));
    lstLog->scrollToItem(item);
}

void TPSTImportServerForm::closeEvent(QCloseEvent* event)
{
    emit Closed();
    event->accept();
}

}  // namespace halvex
