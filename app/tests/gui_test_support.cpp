#include "app/tests/gui_test_support.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QtMath>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace app_test {

namespace {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QCoreApplication::instance())
            return;
        // setenv: QApplication reads the platform from the environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "tarvel_tests";
        static char* argv[] = {name, nullptr};
        m_application = new QApplication(argc, argv);
    }

private:
    QApplication* m_application = nullptr;  // lives to the end of the process
};

[[maybe_unused]] const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace

QString SaveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder = QStringLiteral(TARVEL_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    // Screens scaled by QT_SCALE_FACTOR keep their own pictures.
    const qreal ratio = widget.devicePixelRatioF();
    const QString suffix = ratio == 1.0 ? QString() : QStringLiteral("@%1x").arg(ratio);
    const QString path = folder + u'/' + name + suffix + QStringLiteral(".png");
    QImage image = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // A shaped window shows nothing outside its shape.
    const QRegion shape = widget.mask();
    if (!shape.isEmpty()) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (!shape.contains(QPoint(qFloor(x / ratio), qFloor(y / ratio))))
                    image.setPixelColor(x, y, Qt::transparent);
            }
        }
    }
    image.save(path);
    return path;
}

void WhenModal(std::function<void()> action)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (!QApplication::activeModalWidget())
            return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

}  // namespace app_test
