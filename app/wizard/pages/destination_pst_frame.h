#pragma once
// The page that takes the PST file to write ("DestinationPST"). Checking the
// name creates nothing: only "Create new..." writes a file, after asking
// before it replaces one, and never over the source OST.

#include "app/wizard/pages/file_edit.h"
#include "app/wizard/pages/tarvel_wizard_frame.h"

#include <QLabel>
#include <QPushButton>

namespace app {

class TTarvelDestinationWizardFrame : public TTarvelCommonWizardFrame {
    Q_OBJECT
public:
    explicit TTarvelDestinationWizardFrame(QWidget* parent = nullptr);

    void Load() override;
    void Save() override;
    bool CanNext() override;

    QLineEdit* edDest() const { return m_dest->edit(); }
    QPushButton* btnNew() const { return m_new; }
    QLabel* lbError() const { return m_error; }

private:
    void edDestChange();
    // A save dialog; the name the user picked (with ".pst" added), else empty.
    QString pickName();
    void btnNewClick();

    QLabel* lblDest;
    TFileEdit* m_dest;
    QPushButton* m_new;
    QLabel* m_error;
};

// Why a file could not be written under that name without creating anything
// (empty when it could): the folder must exist and be writable.
QString DestinationNameError(const QString& fileName);

}  // namespace app
