#pragma once
// What the window tests share: a QApplication for the whole test program
// (offscreen unless a platform is chosen) and screenshots in the build
// folder, for people to look at.

#include <QString>

#include <functional>

class QWidget;

namespace app_test {

// Saves widget as <build>/screenshots/<name>.png and returns the path.
QString SaveScreenshot(QWidget& widget, const QString& name);

// Runs action from the event loop as soon as a modal window is up.
void WhenModal(std::function<void()> action);

}  // namespace app_test
