/*
 * Takes the name of the PST to write and keeps the Next step locked while that name cannot be
 * used. Each change of the text runs edDestChange, which asks CanNext; that shows the reason under
 * the edit and its answer enables or disables the button. Load brings the name in from the options
 * and Save puts it back. The browse button only fills in the edit, while btnNewClick also writes
 * an empty PST there.
 */
#include "app/wizard/pages/destination_pst_frame.h"

#include "app/dialogs/message_dialog.h"
#include "app/widgets/guarded_handler.h"
#include "app/widgets/translation.h"
#include "engine/writer/empty_pst.h"
#include "foundation/files/file_system.h"
#include "foundation/files/path_text.h"
#include "platform/system/file_calls.h"
#include "platform/system/file_name_bytes.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

namespace app {

QString DestinationNameError(const QString& fileName)
{
    // Comes before the existence test, which accepts whatever it finds, so that a folder gets its
    // own message.
    if (sys::isFolderName(fileName))
        return app::Translate(QStringLiteral("\"%1\" is a folder")).arg(fileName);
    // A file that is already there needs no look at its folder; the tests below are for names
    // still to be created.
    if (sys::nameExists(fileName))
        return {};
    // Catches a path that ends in a slash: for "/data/new/" the part after the last slash is
    // empty.
    if (QFileInfo(fileName).fileName().isEmpty())
        return app::Translate(QStringLiteral("File name can not be empty"));
    const QString folder = sys::absoluteFolderOf(fileName);
    const QByteArray encoded = sys::EncodeFileName(folder);
    struct stat st {};
    if (::stat(encoded.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return app::Translate(QStringLiteral("The folder \"%1\" does not exist")).arg(folder);
    // Creating a file takes both rights on the folder: writing, to add the entry, and searching,
    // to reach it.
    if (::access(encoded.constData(), W_OK | X_OK) != 0)
        return app::Translate(QStringLiteral("The folder \"%1\" is not writable")).arg(folder);
    return {};
}

TTarvelDestinationWizardFrame::TTarvelDestinationWizardFrame(QWidget* parent) : TTarvelCommonWizardFrame(parent)
{
    setDescription(QStringLiteral("Set the destination PST file"));
    lblDest = new QLabel(QStringLiteral("Select destination PST file:"), body());
    lblDest->setObjectName(QStringLiteral("lblDest"));
    m_dest = new TFileEdit(body());
    m_dest->edit()->setObjectName(QStringLiteral("edDest"));
    m_new = new QPushButton(QStringLiteral("Create new..."), body());
    m_new->setObjectName(QStringLiteral("btnNew"));
    m_error = new QLabel(body());
    m_error->setObjectName(QStringLiteral("lbError"));
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette red = m_error->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_error->setPalette(red);
    // Hidden until CanNext has a reason to show, so the empty label takes no room in the layout.
    m_error->hide();
    auto* row = new QHBoxLayout;
    row->addWidget(m_dest, 1);
    row->addWidget(m_new);
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(lblDest);
    layout->addLayout(row);
    layout->addWidget(m_error);
    layout->addStretch(1);
    connect(m_dest->edit(), &QLineEdit::textChanged, this, Guarded([this] { edDestChange(); }));
    connect(m_dest->browseButton(), &QToolButton::clicked, this, Guarded([this] {
                const QString name = pickName();
                if (!name.isEmpty())
                    m_dest->edit()->setText(name);
            }));
    connect(m_new, &QPushButton::clicked, this, Guarded([this] { btnNewClick(); }));
}

void TTarvelDestinationWizardFrame::Load()
{
    TTarvelCommonWizardFrame::Load();
    // Blocks textChanged so that the check runs once, by the direct call below. That call is
    // needed in any case: setting the same text again sends no signal, and the button would keep
    // its old state.
    const QSignalBlocker blocker(m_dest->edit());
    m_dest->edit()->setText(Properties().Destination());
    edDestChange();
}

void TTarvelDestinationWizardFrame::Save()
{
    TTarvelCommonWizardFrame::Save();
    // The extension is completed in the options only; the edit keeps what the user typed.
    Properties().SetDestination(foundation::ForceDefaultExt(m_dest->edit()->text(), QStringLiteral(".pst")));
}

bool TTarvelDestinationWizardFrame::CanNext()
{
    // An edit left empty or holding only spaces is answered here, before the file system is asked.
    // Besides returning the answer, this method updates the error label, so the label and the
    // button agree.
    const QString name = m_dest->edit()->text().trimmed();
    const QString error = name.isEmpty() ? app::Translate(QStringLiteral("File name can not be empty"))
                                         : DestinationNameError(name);
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    return error.isEmpty();
}

void TTarvelDestinationWizardFrame::edDestChange()
{
    EnableOK(CanNext());
}

QString TTarvelDestinationWizardFrame::pickName()
{
    const QString filter = app::Translate(QStringLiteral("PST files")) + QStringLiteral(" (*.pst);;") +
                           app::Translate(QStringLiteral("Any files")) + QStringLiteral(" (*)");
    const QString name = PickFileName(this, app::Translate(QStringLiteral("Save data to")), m_dest->edit()->text(),
                                      filter, true);
    // An empty name is passed on untouched, because both callers take it to mean that the dialog
    // was cancelled.
    return name.isEmpty() ? name : foundation::ForceDefaultExt(name, QStringLiteral(".pst"));
}

void TTarvelDestinationWizardFrame::btnNewClick()
{
    const QString name = pickName();
    if (name.isEmpty())
        return;
    // The edit takes the name before the questions below, so it stays chosen even if the user then
    // declines to replace the file.
    m_dest->edit()->setText(name);
    // Tested before the offer to replace: the source exists too, and a Yes would overwrite it with
    // an empty PST.
    if (foundation::IsSameFile(name, Properties().OSTFileName())) {
        ShowMessageDialog(app::Translate(QStringLiteral("\"%1\" is the source OST file")).arg(name),
                          engine::TMsgDlgType::mtInformation, this);
        return;
    }
    // Asks only when something would be lost. No is the default button, so a hasty Enter replaces
    // nothing.
    if (sys::nameExists(name) &&
        QMessageBox::question(this, app::Translate(QStringLiteral("Create new...")),
                              app::Translate(QStringLiteral("\"%1\" exists. Replace it with an empty PST?")).arg(name),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        engine::WriteEmptyPST(name, engine::TExistingFile::Replace);
    } catch (const std::exception& e) {
        ShowMessageDialog(QString::fromUtf8(e.what()), engine::TMsgDlgType::mtInformation, this);
    }
    // Runs after success and failure alike: the check made when the edit changed saw the folder as
    // it was before the write.
    edDestChange();
}

}  // namespace app
