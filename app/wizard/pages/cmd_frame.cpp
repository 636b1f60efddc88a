/*
 * Turns the choices made in the wizard into one shell command, which the user can copy or keep as
 * a script. Each Load builds the text anew from the scheme and the page's options; the two buttons
 * then read only the text box, so they give out what was last loaded. The options object is merely
 * lent to the command line keys while the line is generated.
 */
#include "app/wizard/pages/cmd_frame.h"

#include "app/widgets/guarded_handler.h"
#include "app/widgets/translation.h"
#include "app/wizard/custom_wizard.h"
#include "foundation/files/path_text.h"
#include "options/cmdline/command_line_generator.h"
#include "options/cmdline/command_text.h"
#include "options/cmdline/xml_command_keys.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSaveFile>
#include <QVBoxLayout>

#include <stdexcept>

namespace app {

using options::GenerateCommandLine;
using options::quoteCommandArgument;
using options::TCustomProperties;
using options::TXMLCommandKeys;

QString WizardCommandLine(const foundation::TxmlNode& scheme, engine::TTarvelProperties& options,
                          const QString& program)
{
    TXMLCommandKeys keys(scheme.FindNode(QStringLiteral("cmd")), scheme.FindNode(QStringLiteral("converters")),
                         scheme.FindNode(QStringLiteral("filter")));
    // The keys come with a properties object of their own. It is remembered here, the caller's
    // options take its place for the generation, and both ways out below put it back before keys
    // is destroyed.
    TCustomProperties* own = keys.GetProperties();
    keys.SetProperties(&options);
    QString line;
    try {
        QStringList sources;
        // With no OST chosen the list stays empty, so that no empty name is handed on as a source.
        if (!options.OSTFileName().isEmpty())
            sources << options.OSTFileName();
        line = GenerateCommandLine(keys, nullptr, sources);
    } catch (...) {
        keys.SetProperties(own);
        throw;
    }
    keys.SetProperties(own);
    // The program's path is quoted separately because line holds only the arguments: a path with a
    // space in it has to stay one word for the shell.
    return quoteCommandArgument(program) + u' ' + line;
}

void WriteShellScript(const QString& fileName, const QString& text)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(file.errorString().toStdString());
    // A failed write needs no test of its own: QSaveFile remembers the error and commit then
    // returns false. Leaving by an exception before the commit keeps an older script as it was.
    file.write(QByteArrayLiteral("#!/bin/sh\n") + text.toUtf8() + '\n');
    // Set before commit, so the script is already executable when it appears under its final name.
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    if (!file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

TWizardCmdFrame::TWizardCmdFrame(QWidget* parent) : TTarvelCommonWizardFrame(parent)
{
    setDescription(QStringLiteral("You can use converter with these settings form command line"));
    m_cmd = new QPlainTextEdit(body());
    m_cmd->setObjectName(QStringLiteral("mmoCmd"));
    m_cmd->setReadOnly(true);
    m_copy = new QPushButton(QStringLiteral("Copy to clipboard"), body());
    m_copy->setObjectName(QStringLiteral("bnCopy"));
    m_save = new QPushButton(QStringLiteral("Create bat file"), body());
    m_save->setObjectName(QStringLiteral("bnSave"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_save);
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(m_cmd, 1);
    layout->addLayout(buttons);
    connect(m_copy, &QPushButton::clicked, this, Guarded([this] { bnCopyClick(); }));
    connect(m_save, &QPushButton::clicked, this, Guarded([this] { bnSaveClick(); }));
}

void TWizardCmdFrame::Load()
{
    TTarvelCommonWizardFrame::Load();
    const foundation::TxmlNode* scheme = Wizard() ? Wizard()->SchemeRoot() : nullptr;
    m_cmd->setPlainText(scheme ? WizardCommandLine(*scheme, Properties(), QCoreApplication::applicationFilePath())
                               : QString());
}

void TWizardCmdFrame::bnCopyClick()
{
    // Copies only the marked part of the text; with nothing marked the clipboard keeps its
    // content.
    const QString selected = m_cmd->textCursor().selectedText();
    if (!selected.isEmpty())
        QApplication::clipboard()->setText(selected);
}

void TWizardCmdFrame::bnSaveClick()
{
    const QString name = PickFileName(this, app::Translate(QStringLiteral("Save bat file as")), QString(),
                                      app::Translate(QStringLiteral("Shell scripts (*.sh)")) + QStringLiteral(";;") +
                                          app::Translate(QStringLiteral("Any files (*)")),
                                      true);
    if (name.isEmpty())
        return;
    // Saves the whole text, whatever is marked. A failure to write leaves this method as an
    // exception.
    WriteShellScript(foundation::ForceDefaultExt(name, QStringLiteral(".sh")), m_cmd->toPlainText());
}

}  // namespace app
