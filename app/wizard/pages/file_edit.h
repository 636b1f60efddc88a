#pragma once
// An edit with a "..." button at its right, as the file pages use.

#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

namespace app {

class TFileEdit : public QWidget {
    Q_OBJECT
public:
    explicit TFileEdit(QWidget* parent = nullptr);
    QLineEdit* edit() const { return m_edit; }
    QToolButton* browseButton() const { return m_browse; }

private:
    QLineEdit* m_edit;
    QToolButton* m_browse;
};

}  // namespace app
