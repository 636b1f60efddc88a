/*
 * Builds plain page frames from a description and a word-wrapped label, and hands their factories
 * to the wizard manager under five page names. Nothing is shown at registration: a frame comes
 * into being when a factory is called with the parent widget. The text pages share one class and
 * differ only in the strings their factory holds, while the destination and process pages have
 * classes of their own. All of them put their widgets into body() of the wizard frame base.
 */
#include "app/wizard/default_frames.h"

#include "app/wizard/wizard_frame.h"
#include "app/wizard/wizard_manager.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

namespace {

// The layout is left without a closing stretch, so that a derived class can still add rows under
// the label. Each derived class ends its constructor with addStretch(1), which keeps the content
// at the top of a tall page.
class TDefaultWizardFrame : public TCommonWizardFrame {
public:
    TDefaultWizardFrame(QWidget* parent, const QString& description, const QString& text) : TCommonWizardFrame(parent)
    {
        setDescription(description);
        m_layout = new QVBoxLayout(body());
        m_layout->setContentsMargins(24, 16, 24, 16);
        auto* label = new QLabel(text, body());
        label->setObjectName(QStringLiteral("lbPage"));
        label->setWordWrap(true);
        m_layout->addWidget(label);
    }

protected:
    // Installed on body(), which owns it. It is set in this class's constructor and so is ready in
    // the constructors of derived classes.
    QVBoxLayout* m_layout;
};

class TDefaultDestinationFrame : public TDefaultWizardFrame {
public:
    explicit TDefaultDestinationFrame(QWidget* parent)
        : TDefaultWizardFrame(parent, QStringLiteral("Destination PST"),
                              QStringLiteral("The PST file the chosen folders are written to."))
    {
        auto* form = new QFormLayout;
        auto* mode = new QComboBox(body());
        mode->setObjectName(QStringLiteral("cbCheckFileMode"));
        mode->addItems({QStringLiteral("Ask"), QStringLiteral("Overwrite"), QStringLiteral("Rename"),
                        QStringLiteral("Skip"), QStringLiteral("Cancel")});
        form->addRow(QStringLiteral("When the PST exists:"), mode);
        m_layout->addLayout(form);
        m_layout->addStretch(1);
        // The right side repeats the object name given to the combo box above; renaming one means
        // renaming both.
        Controls() << QStringLiteral("CheckFileMode=cbCheckFileMode");
    }
};

// Deriving from the process frame base matters even though no work is done: the main form finds
// its process page by a qobject_cast to that base.
class TDefaultProcessFrame : public TCommonWizardProcessFrame {
public:
    explicit TDefaultProcessFrame(QWidget* parent) : TCommonWizardProcessFrame(parent)
    {
        setDescription(QStringLiteral("Conversion"));
        auto* layout = new QVBoxLayout(body());
        layout->setContentsMargins(24, 16, 24, 16);
        auto* label = new QLabel(QStringLiteral("Press START to convert the chosen folders."), body());
        label->setObjectName(QStringLiteral("lbPage"));
        label->setWordWrap(true);
        layout->addWidget(label);
        layout->addStretch(1);
    }
    void Process() override {}
    void CancelProcess() override {}
    // Nothing runs here: entering the page starts nothing, so the process
    // frame's Load, which readies a run, is passed over on purpose.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): see above
    void Load() override { TCommonWizardFrame::Load(); }
};

// The factory keeps the two pointers, not copies of the texts, so both must stay valid as long as
// the factory can be called; string literals do. They are read as Latin-1. Frame needs a
// constructor taking parent, description and text.
template <class Frame>
TWizardFrameClass textFrame(const char* description, const char* text)
{
    return [description, text](QWidget* parent) -> TCommonWizardFrame* {
        auto* frame = new Frame(parent, QLatin1String(description), QLatin1String(text));
        return frame;
    };
}

class TDefaultTextFrame : public TDefaultWizardFrame {
public:
    TDefaultTextFrame(QWidget* parent, const QString& description, const QString& text)
        : TDefaultWizardFrame(parent, description, text)
    {
        m_layout->addStretch(1);
    }
};

}  // namespace

// Call this before page units register their own frames: a default registered afterwards would
// replace theirs.
void RegisterDefaultWizardFrames()
{
    RegisterWizardFrame(textFrame<TDefaultTextFrame>("Source OST", "The OST file whose folders are converted."),
                        QStringLiteral("SourceOST"));
    RegisterWizardFrame(textFrame<TDefaultTextFrame>("Folders", "The folders of the OST file to convert."),
                        QStringLiteral("SourceFolders"));
    RegisterWizardFrame<TDefaultDestinationFrame>(QStringLiteral("DestinationPST"));
    RegisterWizardFrame(textFrame<TDefaultTextFrame>("Command line", "The command line of these choices."),
                        QStringLiteral("Cmd"));
    RegisterWizardFrame<TDefaultProcessFrame>(QStringLiteral("ConvertProcess"));
}

}  // namespace app
