#pragma once
// The round close button of the borderless picture dialogs: a cross that
// takes an orange, half-transparent ground when the pointer is over it and
// a deeper orange while it is pressed.

#include <QAbstractButton>

namespace app {

class TCloseButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TCloseButton(QWidget* parent = nullptr);

    enum class TState { Normal, Hot, Pressed };
    TState state() const;
    // Fill (invalid when none) and cross colour of a state.
    static QColor fillColour(TState state);
    static QColor crossColour(TState state);

    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hot = false;
};

}  // namespace app
