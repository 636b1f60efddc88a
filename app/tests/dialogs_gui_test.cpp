// The dialogs as the user meets them: the countdown of a GUI dialog, the
// "MAPI not installed" dialog of event 14, the questions of the asking task
// controller, the message dialog, an error inside an event handler, and
// window placements in the settings.

#include "app/dialogs/common_dialog.h"
#include "app/dialogs/custom_gui_dialog.h"
#include "app/dialogs/form_placement.h"
#include "app/dialogs/mapi_not_installed_dialog.h"
#include "app/dialogs/message_dialog.h"
#include "app/dialogs/task_controller_dialogs.h"
#include "app/startup/help_module.h"
#include "app/startup/program_application.h"
#include "app/tests/gui_test_support.h"
#include "app/widgets/guarded_handler.h"
#include "app/widgets/window_helpers.h"
#include "engine/converter/gui_object_manager.h"
#include "foundation/timers/timers.h"
#include "foundation/xml/xml_ini_store.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace app;
using app_test::saveShot;
using app_test::whenModal;

namespace {

// A dialog whose Close button counts down; shown without blocking.
class CountdownDialog : public TCustomGUIDialog {
public:
    // Only the close-button fields are set here; the countdown that uses them belongs to the base
    // class. The result code stored last is what the countdown test finds in result() once the
    // time is up.
    explicit CountdownDialog(foundation::ITimers& timers) : TCustomGUIDialog(nullptr, &timers)
    {
        setObjectName("CountdownDialog");
        resize(260, 90);
        auto* close = new QPushButton("Close", this);
        close->setGeometry(150, 50, 100, 28);
        FCloseButton = close;
        FCloseButtonCaption = "Close";
        FCloseButtonResult = QDialog::Accepted;
    }
    int DoExecute(engine::TCustomTask*, void*) override
    {
        // open() returns at once, where exec() would block, so the test keeps control and can move
        // the clock itself.
        open();
        return 0;
    }
    QString caption() const { return FCloseButton->text(); }
};

}  // namespace

TEST(GUIDialog, CountsDownFromFifteenSecondsAndClosesAtSeventyFive)
{
    // The timers read this variable as their clock, so over a minute of countdown passes without
    // any real waiting.
    qint64 now = 0;
    foundation::TTimers timers([&now] { return now; });
    CountdownDialog dialog(timers);
    dialog.Execute(nullptr, nullptr);
    EXPECT_TRUE(dialog.isVisible());
    struct Case {
        int seconds;
        const char* caption;
        bool open;
    };
    // The caption stays plain through second 15, then shows 75 minus the elapsed seconds: 75 - 16
    // = 59 and 75 - 74 = 1. At 75 the dialog closes with its last caption unchanged. Rows must
    // stay in ascending order, as they share one dialog and a clock that only moves forward.
    const Case cases[] = {
        {14, "Close", true},      {15, "Close", true},     {16, "Close (59)", true},
        {17, "Close (58)", true}, {74, "Close (1)", true}, {75, "Close (1)", false},
    };
    for (const Case& c : cases) {
        // Time advances in steps of 100 ms with a check after each, so timers fall due one by one
        // as in a running program. Reaching the first row takes 140 steps.
        while (now < qint64{c.seconds} * 1000) {
            now += 100;
            timers.check();
        }
        EXPECT_EQ(dialog.caption(), c.caption) << c.seconds << " s";
        EXPECT_EQ(dialog.isVisible(), c.open) << c.seconds << " s";
        if (c.seconds == 16)
            saveShot(dialog, "gui-dialog-countdown");
    }
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(GUIDialog, AFreedDialogLeavesNoTimerBehind)
{
    qint64 now = 0;
    foundation::TTimers timers([&now] { return now; });
    {
        // The inner scope destroys the dialog while the timers live on, so the count after it
        // shows whether the destructor removed the pending entry.
        CountdownDialog dialog(timers);
        dialog.Execute(nullptr, nullptr);
        EXPECT_EQ(timers.pendingCount(), 1);
    }
    EXPECT_EQ(timers.pendingCount(), 0);
}

TEST(GUIDialog, EventFourteenShowsTheMAPIDialogAndOtherEventsCancel)
{
    QString shown;
    // The answer must be armed before ExecuteEvent, which does not return until the dialog is
    // closed.
    whenModal([&shown](QWidget& modal) {
        shown = modal.objectName();
        saveShot(modal, "mapi-not-installed");
        EXPECT_EQ(modal.size(), QSize(386, 266));
        EXPECT_EQ(modal.findChild<QLabel*>("lbl1")->text(), "Outlook not installed");
        QTest::mouseClick(modal.findChild<QPushButton*>("btnClose"), Qt::LeftButton);
    });
    EXPECT_EQ(engine::GUIObjectManager().ExecuteEvent(nullptr, engine::kGUIMapiNotInstalledEvent, nullptr), 1);
    EXPECT_EQ(shown, "MAPINotInstalledGUIDialog");
    // No answer is armed for this event: it has to return 1 by itself, without waiting on a
    // dialog.
    EXPECT_EQ(engine::GUIObjectManager().ExecuteEvent(nullptr, 99, nullptr), 1);
}

TEST(TaskControllerDialogs, EveryButtonGivesItsAnswer)
{
    using Answer = engine::ITaskControllerDialogs::TOverwriteAnswer;
    struct Case {
        QMessageBox::StandardButton button;  // NoButton: "Auto rename"
        Answer answer;
    };
    // One row for each button, each played through a fresh message box. The auto-rename button is
    // not a standard one, so it has no StandardButton value and NoButton marks its row.
    const Case cases[] = {
        {QMessageBox::Yes, Answer::Yes},           {QMessageBox::No, Answer::No},
        {QMessageBox::Cancel, Answer::Cancel},     {QMessageBox::NoToAll, Answer::NoToAll},
        {QMessageBox::YesToAll, Answer::YesToAll}, {QMessageBox::NoButton, Answer::AutoRename},
    };
    TQtTaskControllerDialogs dialogs;
    for (const Case& c : cases) {
        QString text;
        // Capturing by reference works because AskOverwrite blocks until the box is answered,
        // while the row and the text are still in scope.
        whenModal([&c, &text](QWidget& modal) {
            auto& box = static_cast<QMessageBox&>(modal);
            text = box.text();
            if (c.button == QMessageBox::Yes)
                saveShot(modal, "ask-overwrite");
            // box.button() finds standard buttons only; the auto-rename button has to be looked up
            // by its object name.
            QAbstractButton* button = c.button == QMessageBox::NoButton ? box.findChild<QPushButton*>("btnAutoRename")
                                                                        : box.button(c.button);
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
        });
        // The message carries the two characters "/n" as its line break; the check below expects a
        // real newline in their place, with the slashes of the path untouched.
        EXPECT_EQ(dialogs.AskOverwrite("File /tmp/a.pst already exists/nOverwrite?"), c.answer);
        EXPECT_EQ(text, "File /tmp/a.pst already exists\nOverwrite?");
    }

    using NotFound = engine::ITaskControllerDialogs::TNotFoundAnswer;
    for (const auto& [button, answer] :
         {std::pair{QMessageBox::Cancel, NotFound::Cancel}, std::pair{QMessageBox::Ignore, NotFound::Ignore}}) {
        // The init-capture copies the value because a structured binding cannot be captured
        // directly in C++17.
        whenModal([button = button](QWidget& modal) {
            saveShot(modal, "file-not-found");
            QTest::mouseClick(static_cast<QMessageBox&>(modal).button(button), Qt::LeftButton);
        });
        EXPECT_EQ(dialogs.FileNotFound("File /tmp/a.ost not found"), answer);
    }
}

TEST(MessageDialog, BreaksLinesAndItsTextCanBeCopied)
{
    QString text;
    bool modal = false;
    whenModal([&](QWidget& box) {
        text = static_cast<QMessageBox&>(box).text();
        modal = box.isModal();
        saveShot(box, "message-dialog");
        // Qt itself gives the text label of a message box this object name. The label needs the
        // focus before the key presses, which select all the text and copy it only if the label
        // allows selection by keyboard.
        auto* label = box.findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        label->setFocus();
        QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
        box.close();
    });
    // Emptied first, so that text left over from earlier cannot satisfy the clipboard check.
    QApplication::clipboard()->clear();
    ShowMessageDialog("First line/nsecond line", engine::TMsgDlgType::mtWarning);
    EXPECT_EQ(text, "First line\nsecond line");
    EXPECT_TRUE(modal);
    EXPECT_TRUE(QApplication::clipboard()->text().contains("First line\nsecond line"))
        << QApplication::clipboard()->text().toStdString();
}

// A window manager draws the title beside its buttons: a box only as wide
// as a short text would show the program's name cut ("Pello…arvel").
TEST(MessageDialog, IsWideEnoughForItsWholeTitle)
{
    int width = 0;
    QString title;
    QFont font;
    // Width, title and font are copied out while the box exists, because it is closed before
    // ShowMessageDialog returns.
    whenModal([&](QWidget& box) {
        width = box.width();
        title = box.windowTitle();
        font = box.font();
        saveShot(box, "message-dialog-short-text");
        box.close();
    });
    ShowMessageDialog("No", engine::TMsgDlgType::mtError);
    // With an empty title the width check would shrink to a bare 120 pixels and prove nothing
    // about the title.
    ASSERT_FALSE(title.isEmpty());
    font.setBold(true);
    // The title is measured in bold, the wider case: one that takes 110 pixels requires a box of
    // at least 230.
    EXPECT_GE(width, QFontMetrics(font).horizontalAdvance(title) + 120) << title.toStdString();
}

TEST(EventLoop, AnErrorInAHandlerIsShownAndTheWindowStaysUsable)
{
    // The cast holds because main in gui_test_main.cpp creates a TProgramApplication as the
    // application object.
    auto& application = static_cast<TProgramApplication&>(*QApplication::instance());
    QWidget window;
    window.setObjectName("window");
    window.resize(200, 80);
    auto* faulty = new QPushButton("Fails", &window);
    faulty->setGeometry(10, 10, 80, 30);
    auto* working = new QPushButton("Works", &window);
    working->setGeometry(100, 10, 80, 30);
    int worked = 0;
    // Connected as the program's handlers are: the error is caught in the
    // slot, before it crosses Qt's frames.
    QObject::connect(faulty, &QPushButton::clicked,
                     Guarded([] { throw std::runtime_error("The folder cannot be read"); }));
    QObject::connect(working, &QPushButton::clicked, Guarded([&worked] { ++worked; }));
    window.show();

    QString shown;
    whenModal([&shown](QWidget& box) {
        shown = static_cast<QMessageBox&>(box).text();
        saveShot(box, "error-in-handler");
        QTest::keyClick(&box, Qt::Key_Return);
    });
    // The click reaches the handler through the event loop's delivery.
    QTest::mouseClick(faulty, Qt::LeftButton);
    // The wait covers both orders: if the box was already answered during the click it ends at
    // once, otherwise it runs the event loop until the text arrives.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 5000));
    EXPECT_EQ(shown, "The folder cannot be read");
    // A second click on the same window shows that the error box is gone and that input is
    // delivered again.
    QTest::mouseClick(working, Qt::LeftButton);
    EXPECT_EQ(worked, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(application.OnException != nullptr);
}

TEST(FormPlacement, StoredPlacementsAreCheckedAndKeptOnScreen)
{
    const QRect area = AvailableScreenAreas().front();
    // The fallback rectangle lies inside the screen area, so a row that expects it cannot be
    // confused with one that was moved in.
    const QRect design(area.left() + 10, area.top() + 10, 300, 200);
    struct Case {
        const char* what;
        QString stored;  // "" : no key
        QRect expected;
    };
    // Builds the stored form, left, top, width and height in brackets: "[20,30,300,200]".
    auto text = [](int l, int t, int w, int h) { return QStringLiteral("[%1,%2,%3,%4]").arg(l).arg(t).arg(w).arg(h); };
    const int l = area.left() + 20, t = area.top() + 30;
    // Both sides must exceed 100 for a stored rectangle to count. QRect::right() is left + width -
    // 1, hence the 299: on an area 1920 wide starting at 0, right() is 1919, the window moves to
    // 1620 and its last column is 1919 again.
    const Case cases[] = {
        {"no key: the default", "", design},
        {"width 100 is ignored", text(l, t, 100, 300), design},
        {"height 100 is ignored", text(l, t, 300, 100), design},
        {"101 by 101 is applied", text(l, t, 101, 101), QRect(l, t, 101, 101)},
        {"off every screen: moved in", text(area.right() + 5000, area.bottom() + 5000, 300, 200),
         QRect(area.right() - 299, area.bottom() - 199, 300, 200)},
        {"left of every screen", text(area.left() - 4000, t, 300, 200), QRect(area.left(), t, 300, 200)},
        {"larger than the screen: shrunk", text(l, t, area.width() + 900, area.height() + 900), area},
    };
    for (const Case& c : cases) {
        // A new store for each row keeps the rectangle of one case from reaching the next.
        const foundation::IXMLIniPtr settings = foundation::TXMLIni::Create();
        if (!c.stored.isEmpty()) {
            bool opened = false;
            // The key is the section given to LoadFormPlacement joined with the object name of the
            // form, so "Placed" has to match the name set below.
            ASSERT_TRUE(settings->OpenKey("Desktop\\Placed", true, opened));
            ASSERT_TRUE(settings->WriteString("Rect", c.stored));
        }
        QWidget form;
        form.setObjectName("Placed");
        form.setGeometry(design);
        LoadFormPlacement(form, design, *settings, "Desktop", false);
        EXPECT_EQ(form.geometry(), c.expected) << c.what;
    }
}

TEST(FormPlacement, AMaximisedWindowKeepsItsNormalRectangle)
{
    const foundation::IXMLIniPtr settings = foundation::TXMLIni::Create();
    const QRect area = AvailableScreenAreas().front();
    QWidget form;
    form.setObjectName("Main");
    form.setGeometry(area.left() + 40, area.top() + 50, 320, 240);
    // Saved once in the normal state and again when maximised. The section is passed with a
    // trailing backslash here and without one the second time; the values are then read from the
    // single key Desktop\Main.
    SaveFormPlacement(form, *settings, "Desktop\\");
    form.showMaximized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isMaximized(); }, 1000));
    SaveFormPlacement(form, *settings, "Desktop");
    bool opened = false;
    ASSERT_TRUE(settings->OpenKey("Desktop\\Main", false, opened));
    QString rect;
    bool maximize = false;
    ASSERT_TRUE(settings->ReadString("Rect", {}, rect));
    ASSERT_TRUE(settings->ReadBool("Maximize", false, maximize));
    // The rectangle must still be the 320 by 240 one from before maximising, not the size of the
    // screen, so that restoring the window has something to go back to.
    EXPECT_EQ(rect, QStringLiteral("[%1,%2,320,240]").arg(area.left() + 40).arg(area.top() + 50));
    EXPECT_TRUE(maximize);
    QWidget next;
    next.setObjectName("Main");
    LoadFormPlacement(next, QRect(0, 0, 200, 200), *settings, "Desktop", false);
    // The window state can be read without showing the widget, so no window manager is involved in
    // this check.
    EXPECT_TRUE(next.windowState() & Qt::WindowMaximized);
}

TEST(CommonDialog, TranslatesItsTextsAndOpensCentredOnItsWindow)
{
    QWidget owner;
    owner.setGeometry(AvailableScreenAreas().front().left() + 50, AvailableScreenAreas().front().top() + 60, 500, 400);
    owner.show();
    // Declared after its owner, the dialog is destroyed first and leaves the parent's child list,
    // so the owner never tries to delete an object on the stack.
    class Dialog : public TCommonDialog {
    public:
        explicit Dialog(QWidget* parent) : TCommonDialog(parent)
        {
            resize(200, 100);
            new QLabel("Process complete!", this);
            // Called last, when the size is set and the label exists.
            FormCreate();
        }
    } dialog(&owner);
    EXPECT_EQ(dialog.font().pixelSize(), 13);
    dialog.show();
    // The window system may place the window only after show() has returned, so positions are
    // compared once it is exposed.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPoint offset = dialog.frameGeometry().center() - owner.frameGeometry().center();
    // The tolerance is on the sum of both distances: an offset of 15 and 20 gives 35 and passes,
    // 30 and 15 gives 45 and fails.
    EXPECT_LE(offset.manhattanLength(), 40) << offset.x() << "," << offset.y();
    saveShot(dialog, "common-dialog");
}

TEST(AboutBox, ShowsTheProgramAndItsPurpose)
{
    QString text;
    // The text is read before Escape is sent, since that key ends the dialog and lets ShowAbout
    // return.
    whenModal([&text](QWidget& modal) {
        text = modal.findChild<QLabel*>("lbAbout")->text();
        saveShot(modal, "about-box");
        QTest::keyClick(&modal, Qt::Key_Escape);
    });
    TStartupHelpModule().ShowAbout();
    EXPECT_TRUE(text.startsWith("Pellory Tarvel")) << text.toStdString();
    EXPECT_TRUE(text.contains("OST")) << text.toStdString();
}
