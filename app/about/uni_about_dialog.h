#pragma once
// The about box: a borderless window drawn from its picture, widened by a
// wing picture on each side, with the program's title, version and web
// site, a "Contact Us" button and a round close button.

#include "app/dialogs/svg_message_dialog.h"
#include "app/startup/web_links.h"

#include <QList>

#include <functional>

class QLabel;

namespace app {

class TCloseButton;

// What the about box shows.
struct TRegInfo {
    // Version, caption and web site of the running program: the version in
    // four numbers ("-" when the program has none), the application's
    // display name, the shown web address.
    static TRegInfo Create(const TWebLinks& links = ProgramWebLinks());
    // "1.2.3" -> "1.2.3.0"; empty -> "-".
    static QString VersionText(const QString& version);

    QString FVersion;
    QString FCaption;
    QString FWebSite;
};

class TUniAboutDlg : public TCustomSVGMessageDialog {
    Q_OBJECT
public:
    TUniAboutDlg(TRegInfo info, TWebLinks links, QWidget* parent = nullptr);

    // Shows the box modally; with the result "yes" (which nothing in the
    // box produces) and a handler, calls it.
    static int Execute(const std::function<void()>& onContactEmail);

    QRect GetElementRect(const QString& id) const override;
    int shiftX() const { return FShiftX; }
    TCloseButton* closeButton() const { return FBtnClose; }
    const QList<QLabel*>& texts() const { return m_texts; }
    // round(wingWidth x pixelScale x 0.7), halves to even.
    static int WingShift(double wingWidth, double pixelScale);
    // Where the link opener sends a clicked address; foundation::OpenURL
    // unless set.
    void SetLinkOpener(std::function<void(const QString&)> opener) { m_openLink = std::move(opener); }

protected:
    QString GetResourceName() const override { return QStringLiteral("KavABOUT"); }
    void LayoutControls() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void composeWindowPicture();
    void placeTexts();
    void openLink(const QString& url);

    TRegInfo m_info;
    TWebLinks m_links;
    int FShiftX = 0;
    TCloseButton* FBtnClose = nullptr;
    QList<QLabel*> m_texts;
    std::function<void(const QString&)> m_openLink;
};

// Registers the about box as the program's about-box class.
void RegisterUniAboutDialog();

}  // namespace app
