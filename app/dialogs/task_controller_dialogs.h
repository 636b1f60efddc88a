#pragma once
// The questions of the asking task controller as message boxes: an existing
// destination (Yes, No, Cancel, No to All, Yes to All, Auto rename) and a
// missing source (Cancel, Ignore).

#include "engine/converter/gui_task_controller.h"

class QWidget;

namespace app {

class TQtTaskControllerDialogs final : public engine::ITaskControllerDialogs {
public:
    explicit TQtTaskControllerDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    TOverwriteAnswer AskOverwrite(const QString& Text) override;
    TNotFoundAnswer FileNotFound(const QString& Text) override;

private:
    QWidget* m_parent;
};

}  // namespace app
