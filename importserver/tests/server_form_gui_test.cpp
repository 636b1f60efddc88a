// The import server's window as a person sees it: one line per request, the
// command in bold, the description and the result at their columns, a
// failure's result in red; of a long run, its last lines.

#include "importserver/server_form.h"

#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using halvex::TPSTImportServerForm;

void saveShot(QWidget& widget, const QString& name)
{
    QString folder = qEnvironmentVariable("TARVEL_SHOTS");
    if (folder.isEmpty())
        folder = QDir::currentPath() + QStringLiteral("/window-states");
    QDir().mkpath(folder);
    widget.grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

// The columns of a line in which pixels of the colour are found.
struct Span {
    int first = -1;
    int last = -1;
};

Span columnsOf(const QImage& image, const QRect& line, const QColor& colour)
{
    Span span;
    for (int x = line.left(); x <= line.right() && x < image.width(); ++x) {
        for (int y = line.top(); y <= line.bottom() && y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // Anti-aliased text: the hue of the colour, at strength.
            const bool match = colour == Qt::red ? pixel.red() > 150 && pixel.green() < 90 && pixel.blue() < 90
                                                 : pixel.blue() > 90 && pixel.red() < 60 && pixel.green() < 60;
            if (match) {
                if (span.first < 0)
                    span.first = x;
                span.last = x;
                break;
            }
        }
    }
    return span;
}

TEST(ServerForm, LinesShowTheirPartsAtTheirColumnsInTheirColours)
{
    TPSTImportServerForm form;
    form.AddLog("openfile", "/home/ann/out.pst", "ok", false);
    form.AddLog("addfolder", "Inbox", "00A1B2C3000080A2", false);
    form.AddLog("x", "Inbox", "Unknown request: x", true);
    form.AddLog("addmail", QString(80, QLatin1Char('D')), "ok", false);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), "PSTImportServerForm");
    QListWidget* list = form.List();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 4; })) << list->count();
    EXPECT_EQ(list->item(2)->data(TPSTImportServerForm::CommandRole).toString(), "x");
    EXPECT_EQ(list->item(2)->data(TPSTImportServerForm::ResultRole).toString(), "Unknown request: x");
    EXPECT_TRUE(list->item(2)->data(TPSTImportServerForm::FailedRole).toBool());
    list->clearSelection();
    list->setCurrentItem(nullptr);
    saveShot(form, "halvex_log");

    const QImage image = list->viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const qreal scale = list->logicalDpiX() / 96.0 * ratio;
    auto lineRect = [&](int row) {
        const QRect r = list->visualItemRect(list->item(row));
        return QRect(int(r.left() * ratio), int(r.top() * ratio), int(r.width() * ratio), int(r.height() * ratio));
    };
    const int resultColumn = int(TPSTImportServerForm::kResultColumn * scale);
    const int descriptionColumn = int(TPSTImportServerForm::kDescriptionColumn * scale);
    // The result in navy from its column on; a failure's in red, and nothing
    // red elsewhere.
    const Span navy = columnsOf(image, lineRect(0), QColor(0, 0, 0x80));
    EXPECT_GE(navy.first, resultColumn);
    const Span red = columnsOf(image, lineRect(2), Qt::red);
    EXPECT_GE(red.first, resultColumn);
    EXPECT_EQ(columnsOf(image, lineRect(0), Qt::red).first, -1);
    // A description too long for its column stops short of the result.
    const Span dark = [&] {
        Span span;
        const QRect line = lineRect(3);
        for (int x = descriptionColumn; x < image.width() && x < resultColumn; ++x)
            for (int y = line.top(); y <= line.bottom(); ++y)
                if (qGray(image.pixel(x, y)) < 80) {
                    span.first = span.first < 0 ? x : span.first;
                    span.last = x;
                }
        return span;
    }();
    EXPECT_GE(dark.first, descriptionColumn);
    EXPECT_LT(dark.last, resultColumn - 2);
    EXPECT_TRUE(form.font().pixelSize() == 16);
}

// The command is drawn in bold: its strokes are wider than the same text
// drawn plain.
TEST(ServerForm, TheCommandIsBold)
{
    auto inkOf = [](bool asCommand) {
        TPSTImportServerForm form;
        if (asCommand)
            form.AddLog("close", "", "", false);
        else
            form.AddLog("", "", "", false);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        QListWidget* list = form.List();
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->count() == 1; }));
        if (!asCommand) {
            list->item(0)->setData(TPSTImportServerForm::DescriptionRole, "close");
        }
        list->clearSelection();
        list->setCurrentItem(nullptr);
        const QImage image = list->viewport()->grab().toImage();
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += qGray(image.pixel(x, y)) < 128;
        if (asCommand)
            saveShot(form, "halvex_bold_command");
        return ink;
    };
    EXPECT_GT(inkOf(true), inkOf(false) * 11 / 10);
}

// A run of many thousand requests: the window keeps its last lines, a note
// above them says how many went before, and the newest line is in view.
TEST(ServerForm, ALongRunShowsItsLastLinesAndHowManyWentBefore)
{
    TPSTImportServerForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QListWidget* list = form.List();
    const int lines = 3 * TPSTImportServerForm::kShownLines;
    for (int i = 0; i < lines; ++i)
        form.AddLog("addfolder", QStringLiteral("Folder %1").arg(i),
                    QStringLiteral("00A1B2C3%1").arg(i, 8, 16, QLatin1Char('0')), i == lines - 2);
    const int shown = TPSTImportServerForm::kShownLines;
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == shown + 1; })) << list->count();
    const QListWidgetItem* note = list->item(0);
    EXPECT_EQ(note->text(), QStringLiteral("%1 earlier lines are not shown").arg(QLocale().toString(lines - shown)));
    EXPECT_TRUE(note->data(TPSTImportServerForm::NoteRole).toBool());
    EXPECT_EQ(list->item(1)->data(TPSTImportServerForm::DescriptionRole).toString(),
              QStringLiteral("Folder %1").arg(lines - shown));
    const QListWidgetItem* last = list->item(list->count() - 1);
    EXPECT_EQ(last->data(TPSTImportServerForm::DescriptionRole).toString(), QStringLiteral("Folder %1").arg(lines - 1));
    EXPECT_TRUE(list->item(list->count() - 2)->data(TPSTImportServerForm::FailedRole).toBool());
    list->clearSelection();
    list->setCurrentItem(nullptr);
    const QRect view = list->viewport()->rect();
    EXPECT_TRUE(view.contains(list->visualItemRect(last))) << "the newest line is out of view";
    saveShot(form, "halvex_log_last_lines");
    // Scrolled to the top, the note heads the lines.
    list->scrollToTop();
    EXPECT_TRUE(view.intersects(list->visualItemRect(note)));
    saveShot(form, "halvex_log_note");
    // Lines that come later join the end; the note counts the ones they push out.
    form.AddLog("addmail", "Folder last", "ok", false);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return list->item(list->count() - 1)->data(TPSTImportServerForm::DescriptionRole).toString() == "Folder last";
    }));
    EXPECT_EQ(list->count(), shown + 1);
    EXPECT_EQ(list->item(0)->text(),
              QStringLiteral("%1 earlier lines are not shown").arg(QLocale().toString(lines - shown + 1)));
}

}  // namespace
