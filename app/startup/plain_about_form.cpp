/*
 * Shows a modal about box made of a picture and AboutText, through the factory that
 * AboutFormClass() holds. Registering stores only the factory: a form is built for each showing
 * and destroyed when that call returns, so a later registration takes effect from the next showing
 * on.
 */
#include "app/startup/plain_about_form.h"

#include "app/startup/help_module.h"
#include "app/widgets/translation.h"
#include "app/widgets/window_helpers.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace app {

namespace {

class TPlainAboutForm final : public TBaseAboutForm {
public:
    TPlainAboutForm()
    {
        setObjectName(QStringLiteral("AboutForm"));
        setWindowTitle(QStringLiteral("About"));
        auto* logo = new QSvgWidget(QStringLiteral(":/icons/tarvel.svg"), this);
        logo->setFixedSize(64, 64);
        auto* text = new QLabel(AboutText(), this);
        text->setObjectName(QStringLiteral("lbAbout"));
        text->setTextFormat(Qt::PlainText);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* row = new QHBoxLayout;
        row->addWidget(logo, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(row);
        layout->addWidget(buttons);
        // Comes last, when the labels and buttons to be translated already exist as children of
        // the form.
        TranslateComponent(*this);
    }
    // Blocks until the dialog is closed; the callback is ignored, so null may be passed.
    void Execute(std::function<void()>) override { exec(); }
};

}  // namespace

void RegisterPlainAboutForm()
{
    AboutFormClass() = [] { return std::make_unique<TPlainAboutForm>(); };
}

void ShowRegisteredAboutForm()
{
    if (!AboutFormClass())
        return;
    std::unique_ptr<TBaseAboutForm> form = AboutFormClass()();
    form->Execute(nullptr);
    if (QWidget* main = QApplication::activeWindow())
        main->raise();
}

}  // namespace app
