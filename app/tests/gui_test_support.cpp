/*
 * Lets window tests run unattended: modal dialogs are answered from a timer, widgets are saved as
 * PNG files, and catalogues and project data are set up in folders the caller names. A test arms
 * whenModal first and then makes the blocking call, whose own event loop fires the timer. Both
 * screenshot functions write to the folder chosen by shotFolder, and createProjectData and
 * desktopFile agree on one config folder below the same temporary directory.
 */
#include "app/tests/gui_test_support.h"
#include "testing/core_application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegion>
#include <QTimer>
#include <QtMath>

namespace app_test {

// A missing, unparsable or non-positive variable yields 1.0: "1.5" gives 1.5, "0" gives 1.0.
double scaleFactor()
{
    bool ok = false;
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok && scale > 0 ? scale : 1.0;
}

namespace {

// The non-window test programs of the folder get a plain application, for
// sockets and the program's folder; the window tests make their own first.
class CoreApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { testing_support::ensureApplication(); }
};

// Registered during static initialisation, so main needs no call for it. GoogleTest owns the
// object and runs SetUp only inside RUN_ALL_TESTS.
[[maybe_unused]] const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(
    new CoreApplicationEnvironment);

QString shotFolder()
{
    QString folder = qEnvironmentVariable("TARVEL_SHOTS");
    if (folder.isEmpty())
        folder = QDir::currentPath() + QStringLiteral("/window-states");
    QDir().mkpath(folder);
    return folder;
}

}  // namespace

QString SaveScreenshot(QWidget& widget, const QString& name)
{
    QApplication::processEvents();
    const qreal ratio = widget.devicePixelRatioF();
    const QString suffix = ratio == 1.0 ? QString() : QStringLiteral("@%1x").arg(ratio);
    const QString path = shotFolder() + u'/' + name + suffix + QStringLiteral(".png");
    QImage image = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // A shaped window shows nothing outside its shape.
    const QRegion shape = widget.mask();
    if (!shape.isEmpty()) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // The image is in device pixels, the mask in logical ones: at a ratio of 1.5,
                // column 301 belongs to logical column 200.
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
    whenModal([action = std::move(action)](QWidget&) { action(); });
}

QSize saveShot(QWidget& widget, const QString& name)
{
    const QString folder = shotFolder();
    QApplication::processEvents();
    const QPixmap picture = widget.grab();
    picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    return picture.size();
}

void whenModal(std::function<void(QWidget& modal)> answer, int withinMs)
{
    auto* timer = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    auto late = std::make_shared<bool>(false);
    started->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, started, late, withinMs, answer = std::move(answer)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            // Stopped before the answer runs, because an answer that processes events, as saveShot
            // does, could otherwise fire the timer again and be given twice.
            timer->stop();
            timer->deleteLater();
            // A late window is only dismissed, so that the blocked call returns; the answer may
            // hold references to locals of a test that has already ended.
            if (!*late) {
                answer(*modal);
            } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            } else {
                modal->close();
            }
            return;
        }
        // Reported once; polling goes on, so that a window arriving after the limit does not hang
        // the run.
        if (!*late && started->elapsed() > withinMs) {
            *late = true;
            ADD_FAILURE() << "no modal window came up within " << withinMs << " ms";
        }
        // A window that never comes: stop looking at some point.
        if (started->elapsed() > withinMs + 600000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

void WriteCatalogue(const QString& localeFolder, const QString& code, const QList<std::pair<QString, QString>>& more)
{
    const QString folder = localeFolder + u'/' + code + QStringLiteral("/LC_MESSAGES");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile po(folder + QStringLiteral("/default.po"));
    ASSERT_TRUE(po.open(QIODevice::WriteOnly));
    // The first entry declares the charset for the rest. "About" is already defined here and must
    // not recur in the extra pairs, as msgfmt rejects duplicate ids.
    po.write(
        "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
        "msgid \"About\"\nmsgstr \"Info\"\n");
    for (const auto& [text, translation] : more)
        po.write(QStringLiteral("\nmsgid \"%1\"\nmsgstr \"%2\"\n").arg(text, translation).toUtf8());
    // Closing flushes the text to disk before msgfmt reads it.
    po.close();
    QProcess msgfmt;
    msgfmt.start(QStringLiteral("msgfmt"),
                 {QStringLiteral("-o"), folder + QStringLiteral("/default.mo"), po.fileName()});
    ASSERT_TRUE(msgfmt.waitForFinished(10000)) << "msgfmt did not run";
    ASSERT_EQ(msgfmt.exitCode(), 0) << msgfmt.readAllStandardError().toStdString();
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
