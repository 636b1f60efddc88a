#pragma once
// Helpers of the window tests: the pictures of window states, the scale the
// run uses, answering a modal window that a call is about to open, and a
// fresh settings folder for the program's project data module.

#include "app/projectdata/project_data.h"
#include "testing/test_data.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace app_test {

// QT_SCALE_FACTOR of the run, 1 when unset.
double scaleFactor();

// Saves the widget's picture as <name>.png in the run's picture folder
// (TARVEL_SHOTS, else "window-states" in the working folder), for people to
// look at; returns the picture's size in device pixels.
QSize saveShot(QWidget& widget, const QString& name);

// As saveShot, for windows that may be shaped: what lies outside the
// window's shape is left transparent. The picture of a screen scaled by
// QT_SCALE_FACTOR gets an "@<scale>x" name. Returns the file's path.
QString SaveScreenshot(QWidget& widget, const QString& name);

// Runs action from the event loop as soon as a modal window is up.
void WhenModal(std::function<void()> action);

// Once the next modal window is up, runs answer on it (which must close
// it); returns at once. A window that does not come within withinMs fails
// the test, and the modal window found later is rejected, so that a late
// window cannot hang the run: give a window that ends a long run (a
// conversion on a busy machine) the run's own limit.
void whenModal(std::function<void(QWidget& modal)> answer, int withinMs = 5000);

// A project data module over the program's embedded scheme, with its
// settings under dir/config and the program in dir/prog.
// A catalogue of the "default" domain for the language code under
// localeFolder, built by msgfmt; it translates "About" as "Info", and each
// text of `more` as its pair.
void WriteCatalogue(const QString& localeFolder, const QString& code,
                    const QList<std::pair<QString, QString>>& more = {});

std::unique_ptr<app::TProjectData> createProjectData(const testing_support::TempDir& dir);
QString desktopFile(const testing_support::TempDir& dir);

}  // namespace app_test
