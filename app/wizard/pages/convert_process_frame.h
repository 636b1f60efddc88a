#pragma once
// The conversion page ("ConvertProcess"): entering it runs the converter on
// the interface thread, with the wait frame until the OST is open and then a
// line per folder with the item being converted and the folder's count.

#include "app/wizard/pages/ost_wait_frame.h"
#include "app/wizard/wizard_frame.h"

#include <QLabel>
#include <QListWidget>

#include <memory>

namespace engine {
class TTarvelConverter;
class TTarvelProperties;
}  // namespace engine

namespace app {

class TTarvelWizardProcessFrame : public TCommonWizardProcessFrame {
    Q_OBJECT
public:
    explicit TTarvelWizardProcessFrame(QWidget* parent = nullptr);
    ~TTarvelWizardProcessFrame() override;

    void CancelProcess() override;
    void Process() override;
    void ShowNothingToStart() override;

    QListWidget* View() const { return m_view; }
    TOSTWaitFrame* WaitFrame() const { return FWaitFrame; }
    // Why nothing could start; hidden while a run shows its folders.
    QLabel* Reason() const { return lblReason; }
    // The reason the options allow no run, in the user's words.
    static QString NothingToStartText(const engine::TTarvelProperties& options);
    // The line's text for a folder.
    static QString LineText(const QString& caption, int current, int count);
    // Repaints the per-item handler made (for tests of the 300 ms rule).
    int ItemRepaints() const { return m_itemRepaints; }

private:
    void ConverterProgress(bool& cancel);
    void ConverterFolderProgress(int itemNumber, bool& cancel);
    void ConverterOpenFile();
    void ConverterMapiError();
    // The focused line shows the last number stored.
    void finishLine();

    QLabel* lblFolders;
    QLabel* lblReason;
    QWidget* pnView;
    QListWidget* m_view;
    TOSTWaitFrame* FWaitFrame = nullptr;
    std::unique_ptr<engine::TTarvelConverter> FConverter;
    bool FCancel = false;
    qint64 FLastTick = 0;
    int m_itemRepaints = 0;
    QString m_caption;
    int m_count = 0;
    int m_current = 0;
};

}  // namespace app
