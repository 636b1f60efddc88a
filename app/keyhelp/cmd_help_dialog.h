#pragma once
// The key help window: the HTML page of the command keys, optionally after a
// page text of the caller (the command-line run puts its error report
// there), in a text browser that runs no script and loads nothing: its only
// pictures are the expand and collapse glyphs, drawn in memory. A link opens
// only when it is clicked, and only a web link.

#include "app/dialogs/common_dialog.h"
#include "options/cmdline/command_keys.h"

#include <QImage>
#include <QTextBrowser>

#include <functional>

class QPushButton;

namespace app {

// The browser view of the window: pictures come from memory only.
class TKeyHelpView : public QTextBrowser {
    Q_OBJECT
public:
    explicit TKeyHelpView(QWidget* parent = nullptr);
    // The glyph pictures for their names; nothing for any other name, be
    // it a file, a web address or a relative path.
    QVariant loadResource(int type, const QUrl& name) override;
};

class TCmdHelpDialog : public TCommonDialog {
    Q_OBJECT
public:
    // Names under which the page refers to the glyphs.
    static QString plusGlyphName() { return QStringLiteral("tarvel-glyph:plus"); }
    static QString minusGlyphName() { return QStringLiteral("tarvel-glyph:minus"); }

    explicit TCmdHelpDialog(QWidget* parent = nullptr);

    // The key help page of keys after pageText (HTML the caller has
    // encoded), glyph references pointed at the in-memory pictures.
    void SetPage(options::TCommandKeys& keys, const QString& pageText);

    TKeyHelpView* View() const { return m_view; }
    QPushButton* OkButton() const { return m_bnOk; }

    // The 16 x 16 expand (plus) or collapse glyph.
    static QImage MakeGlyph(bool plus);

    // Where a clicked web link goes; foundation::OpenURL unless set.
    void SetLinkOpener(std::function<void(const QUrl&)> opener) { m_openLink = std::move(opener); }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutPanel();
    void linkClicked(const QUrl& url);

    TKeyHelpView* m_view = nullptr;
    QWidget* m_panel = nullptr;
    QPushButton* m_bnOk = nullptr;
    QPushButton* m_bnClipboard = nullptr;
    QPushButton* m_bnDebug = nullptr;
    options::TCommandKeys* FCommandKeys = nullptr;
    std::function<void(const QUrl&)> m_openLink;
};

// Shows the window modally for keys with pageText in front; nothing when
// keys is null.
void ShowCommandKeysHelp(options::TCommandKeys* keys, const QString& pageText);

}  // namespace app
