/*
 * Runs the converter and turns its callbacks into a list with a line per folder. Process puts up a
 * wait frame and calls Execute; the open-file callback swaps that frame for the list, the folder
 * callback adds a line and the item callback updates it. The folder and item callbacks also let Qt
 * handle waiting events, which gives a click the chance to reach CancelProcess during a run.
 * FCancel then carries the wish back to the converter through the callbacks' cancel arguments.
 */
#include "app/wizard/pages/convert_process_frame.h"

#include "app/dialogs/mapi_not_installed_dialog.h"
#include "app/widgets/translation.h"
#include "engine/converter/converter_manager.h"
#include "engine/converter/tarvel_converter.h"
#include "engine/options/tarvel_properties.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"

#include <QApplication>
#include <QDateTime>
#include <QVBoxLayout>

#include <stdexcept>

namespace app {

TTarvelWizardProcessFrame::TTarvelWizardProcessFrame(QWidget* parent) : TCommonWizardProcessFrame(parent)
{
    setDescription(QStringLiteral("Convert e-mails"));
    lblFolders = new QLabel(QStringLiteral("Process folders"), body());
    lblFolders->setObjectName(QStringLiteral("lblFolders"));
    // Holds both the list and, during the opening of the file, the wait frame: they share one
    // layout and take turns being seen.
    pnView = new QWidget(body());
    pnView->setObjectName(QStringLiteral("pnView"));
    auto* view = new QVBoxLayout(pnView);
    view->setContentsMargins(0, 0, 0, 0);
    m_view = new QListWidget(pnView);
    m_view->setObjectName(QStringLiteral("View"));
    view->addWidget(m_view);
    lblReason = new QLabel(body());
    lblReason->setObjectName(QStringLiteral("lblReason"));
    lblReason->setWordWrap(true);
    // Plain text, so that characters of a file name or error message that look like markup are
    // shown as they are.
    lblReason->setTextFormat(Qt::PlainText);
    lblReason->hide();
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(lblFolders);
    layout->addWidget(lblReason);
    layout->addWidget(pnView, 1);
}

// The tests follow the order of the user's choices and the first that applies gives the text. With
// neither a source nor a destination, for example, only the missing source is named.
QString TTarvelWizardProcessFrame::NothingToStartText(const engine::TTarvelProperties& options)
{
    if (options.OSTFileName().isEmpty())
        return app::Translate(
            QStringLiteral("No source file is chosen: go back to the first page and choose the OST "
                           "file to convert."));
    if (const engine::TPSTFile* ost = options.OST(); options.IsOSTLoaded() && (!ost || !ost->Root()))
        return app::Translate(QStringLiteral("The source file holds no folders: nothing can be converted."));
    if (const engine::TPSTFile* ost = options.OST()) {
        // A source that could not be read is recognised by the class of its root folder, which
        // carries the error text. This root is not null, so the test above lets it through.
        if (auto* error = dynamic_cast<const engine::TPSTErrorRootFolder*>(ost->Root()))
            return app::Translate(QStringLiteral("The source file cannot be read, so nothing can be converted:")) +
                   u'\n' + error->Error();
    }
    if (options.Destination().trimmed().isEmpty())
        return app::Translate(QStringLiteral("No destination PST is named: go back to the Destination page."));
    if (options.List().Count() == 0)
        return app::Translate(
            QStringLiteral("No folder is chosen: go back to the Folders page and tick the folders "
                           "to convert."));
    return app::Translate(QStringLiteral("Nothing can be converted with these choices."));
}

void TTarvelWizardProcessFrame::ShowNothingToStart()
{
    m_view->hide();
    delete FWaitFrame;
    FWaitFrame = nullptr;
    const auto* options = dynamic_cast<const engine::TTarvelProperties*>(Properties());
    lblReason->setText(options ? NothingToStartText(*options)
                               : app::Translate(QStringLiteral("Nothing can be converted with these choices.")));
    lblReason->show();
}

// Defined here, where TTarvelConverter is a complete type: the header only declares it, and
// unique_ptr needs the full class to delete it.
TTarvelWizardProcessFrame::~TTarvelWizardProcessFrame() = default;

QString TTarvelWizardProcessFrame::LineText(const QString& caption, int current, int count)
{
    return caption + QStringLiteral(": ") + QString::number(current) + u'/' + QString::number(count);
}

void TTarvelWizardProcessFrame::CancelProcess()
{
    FCancel = true;
    if (FConverter)
        FConverter->Cancel();
}

void TTarvelWizardProcessFrame::Process()
{
    // Starts from the wizard's own cancel state, which also clears the mark left by an earlier
    // cancelled run.
    FCancel = Canceled();
    if (!FConverter) {
        // The program's converter class, with the writers the program chose.
        std::unique_ptr<engine::TCustomConverter> converter = engine::ConverterClass()(Properties());
        // The check comes before release: if it throws, the unique_ptr still owns the converter
        // and deletes it. Once it has passed, the static_cast is sound. The converter is then kept
        // and used again by later runs of this page.
        if (!dynamic_cast<engine::TTarvelConverter*>(converter.get()))
            throw std::logic_error("the program's converter is no Tarvel converter");
        FConverter.reset(static_cast<engine::TTarvelConverter*>(converter.release()));
        FConverter->OnProgress = [this](engine::TTarvelConverter&, int, bool& cancel) { ConverterProgress(cancel); };
        FConverter->OnFolderProgress = [this](engine::TTarvelConverter&, int item, bool& cancel) {
            ConverterFolderProgress(item, cancel);
        };
        FConverter->OnOpenFile = [this](engine::TTarvelConverter&) { ConverterOpenFile(); };
        // A folder left out by design gets a line of its own among the
        // converted ones; the current line stays the last folder's.
        FConverter->OnFolderLeftOut = [this](engine::TTarvelConverter&, const QString& text) {
            new QListWidgetItem(text, m_view);
        };
        FConverter->OnMapiError = [this](engine::TTarvelConverter&) { ConverterMapiError(); };
    }
    lblReason->hide();
    delete FWaitFrame;
    // A new frame for every run, since its clock starts in its constructor.
    FWaitFrame = new TOSTWaitFrame(pnView);
    m_view->hide();
    pnView->layout()->addWidget(FWaitFrame);
    if (FCancel)
        return;
    // The destructor completes the last folder's line however Execute ends, by an exception too.
    // No later folder would come along to do it.
    struct Finish {
        TTarvelWizardProcessFrame& page;
        ~Finish() { page.finishLine(); }
    } finish{*this};
    (void)FConverter->Execute();
}

// The item callback stores each number but seldom paints it, so the line may lag behind. If the
// last repaint showed 940/1000 and item 1000 has been stored since, this writes 1000/1000. The
// number then goes back to 0, so a folder that reports no items ends at 0.
void TTarvelWizardProcessFrame::finishLine()
{
    if (QListWidgetItem* line = m_view->currentItem())
        line->setText(LineText(m_caption, m_current, m_count));
    m_current = 0;
}

void TTarvelWizardProcessFrame::ConverterProgress(bool& cancel)
{
    cancel = FCancel;
    // Has to come before the caption and count are replaced: it still needs those of the previous
    // folder.
    finishLine();
    m_caption = FConverter->CurrentFolder();
    m_count = FConverter->CurrentFolderMessageCount();
    auto* line = new QListWidgetItem(LineText(m_caption, 0, m_count), m_view);
    m_view->setCurrentItem(line);
    m_view->scrollToItem(line);
    QApplication::processEvents();
    // Asked again because the user may have cancelled while the events above were handled.
    cancel = cancel || FCancel;
}

void TTarvelWizardProcessFrame::ConverterFolderProgress(int itemNumber, bool& cancel)
{
    cancel = FCancel;
    QListWidgetItem* line = m_view->currentItem();
    if (!line || FCancel)
        return;
    m_current = itemNumber;
    // With items arriving at 0, 100, 300 and 350 ms after a repaint, only the last one repaints,
    // as the gap must exceed 300 ms. The time runs on across folders, so a new folder's first
    // items may go unpainted as well. Events are handled only with a repaint, so this is also how
    // often a click on Cancel is noticed between items.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The text is set only with a repaint: storing the number costs nothing.
    if (now - FLastTick > 300) {
        line->setText(LineText(m_caption, itemNumber, m_count));
        ++m_itemRepaints;
        QApplication::processEvents();
        FLastTick = now;
        cancel = FCancel;
    }
}

void TTarvelWizardProcessFrame::ConverterOpenFile()
{
    m_view->show();
    delete FWaitFrame;
    FWaitFrame = nullptr;
}

void TTarvelWizardProcessFrame::ConverterMapiError()
{
    // Through Execute, as the GUI object manager runs it: the dialog is
    // translated there.
    TMAPINotInstalledGUIDialog dialog(nullptr);
    dialog.Execute(nullptr, nullptr);
}

}  // namespace app
