#pragma once
// The base of the program's dialogs: translated texts, the dialog font, and
// a place centred on the main window.

#include <QDialog>

namespace app {

class TCommonDialog : public QDialog {
    Q_OBJECT
public:
    explicit TCommonDialog(QWidget* parent = nullptr);

    // A dialog whose placement was restored keeps it when it shows.
    void KeepPlacement() { FCentre = false; }

protected:
    // Translates the texts; call once the dialog's controls exist.
    void FormCreate();
    void showEvent(QShowEvent* event) override;

private:
    bool FCentre = true;
};

}  // namespace app
