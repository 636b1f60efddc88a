#pragma once
// The page that takes the OST file to convert ("SourceOST"). Next and Start
// are enabled only while the name is that of an existing file.

#include "app/wizard/pages/file_edit.h"
#include "app/wizard/pages/tarvel_wizard_frame.h"

#include <QLabel>

namespace app {

class TTarvelSourceWizardFrame : public TTarvelCommonWizardFrame {
    Q_OBJECT
public:
    explicit TTarvelSourceWizardFrame(QWidget* parent = nullptr);

    void Load() override;
    void Save() override;
    bool CanNext() override;

    QLineEdit* edSource() const { return m_source->edit(); }

private:
    void edSourceChange();
    void browse();

    QLabel* lblSource;
    TFileEdit* m_source;
};

}  // namespace app
