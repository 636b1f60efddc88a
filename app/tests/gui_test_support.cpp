#include "app/tests/gui_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>

namespace app_test {

double scaleFactor()
{
    bool ok = false;
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok && scale > 0 ? scale : 1.0;
}

QSize saveShot(QWidget& widget, const QString& name)
{
    QString folder = qEnvironmentVariable("TARVEL_SHOTS");
    if (folder.isEmpty())
        folder = QDir::currentPath() + QStringLiteral("/window-states");
    QDir().mkpath(folder);
    QApplication::processEvents();
    const QPixmap picture = widget.grab();
    picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    return picture.size();
}

void whenModal(std::function<void(QWidget& modal)> answer)
{
    auto* timer = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, started, answer = std::move(answer)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            answer(*modal);
            return;
        }
        if (started->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal window came up";
        }
    });
    timer->start();
}

std::unique_ptr<app::TProjectData> createProjectData(const testing_support::TempDir& dir)
{
    app::TProjectDataSetup setup;
    setup.programFile = QString::fromStdString((dir / "prog" / "tarvel").string());
    setup.appDataFolder = QString::fromStdString((dir / "config").string());
    return app::TProjectData::Create(std::move(setup));
}

QString desktopFile(const testing_support::TempDir& dir)
{
    return QString::fromStdString((dir / "config" / "Fennick" / "TarvelConverter" / "desktop.xml").string());
}

}  // namespace app_test
