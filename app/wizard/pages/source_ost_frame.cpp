/*
 * Takes the name of the OST file from a line edit or a file dialog and lets the wizard go on only
 * while that name passes the check. Load copies the name from the options into the edit and Save
 * writes it back; in between, a change of the text, typed or picked, runs edSourceChange, which
 * hands CanNext's answer to EnableOK.
 */
#include "app/wizard/pages/source_ost_frame.h"

#include "app/widgets/guarded_handler.h"
#include "app/widgets/translation.h"
#include "platform/system/file_calls.h"

#include <QFileInfo>
#include <QVBoxLayout>

namespace app {

TTarvelSourceWizardFrame::TTarvelSourceWizardFrame(QWidget* parent) : TTarvelCommonWizardFrame(parent)
{
    setDescription(QStringLiteral("Select source OST"));
    lblSource = new QLabel(QStringLiteral("Source .OST file"), body());
    lblSource->setObjectName(QStringLiteral("lblSource"));
    m_source = new TFileEdit(body());
    m_source->edit()->setObjectName(QStringLiteral("edSource"));
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(lblSource);
    layout->addWidget(m_source);
    layout->addStretch(1);
    connect(m_source->edit(), &QLineEdit::textChanged, this, Guarded([this] { edSourceChange(); }));
    connect(m_source->browseButton(), &QToolButton::clicked, this, Guarded([this] { browse(); }));
}

void TTarvelSourceWizardFrame::Load()
{
    TTarvelCommonWizardFrame::Load();
    // With the edit's signals held back, setText does not run the check; the direct call below
    // does, once, even when the text stays the same and no signal would come.
    const QSignalBlocker blocker(m_source->edit());
    m_source->edit()->setText(Properties().OSTFileName());
    edSourceChange();
}

void TTarvelSourceWizardFrame::Save()
{
    TTarvelCommonWizardFrame::Save();
    Properties().SetOSTFileName(m_source->edit()->text());
}

bool TTarvelSourceWizardFrame::CanNext()
{
    const QString text = m_source->edit()->text();
    // The name as typed: spaces around it are part of the name.
    return !text.trimmed().isEmpty() && sys::isFileName(text);
}

void TTarvelSourceWizardFrame::edSourceChange()
{
    EnableOK(CanNext());
}

void TTarvelSourceWizardFrame::browse()
{
    const QString filter = app::Translate(QStringLiteral("OST files")) + QStringLiteral(" (*.ost);;") +
                           app::Translate(QStringLiteral("Any files")) + QStringLiteral(" (*)");
    const QString name = PickFileName(this, app::Translate(QStringLiteral("Open OST file")), m_source->edit()->text(),
                                      filter, false);
    // Empty stands for a cancelled dialog or a refused name, so the text stays. Otherwise
    // textChanged leads to the same check as typing does.
    if (!name.isEmpty())
        m_source->edit()->setText(name);
}

}  // namespace app
