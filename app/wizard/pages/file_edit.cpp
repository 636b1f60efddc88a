/*
 * Lays out the edit and its button without outer margins, the edit taking the spare width; the
 * page that uses them connects their signals.
 */
#include "app/wizard/pages/file_edit.h"

#include <QHBoxLayout>

namespace app {

TFileEdit::TFileEdit(QWidget* parent) : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    m_browse = new QToolButton(this);
    m_browse->setText(QStringLiteral("..."));
    m_browse->setObjectName(QStringLiteral("btnBrowse"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_browse);
}

}  // namespace app
