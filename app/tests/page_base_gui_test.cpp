// The page base and its registries: page frames by scheme name, the class
// manager, which control property carries a value, the binding of options
// properties to controls, and the start-up check of a scheme against what
// the program registered.

#include "app/app_error.h"
#include "app/projectdata/scheme_check.h"
#include "app/startup/program_registries.h"
#include "app/tests/gui_test_support.h"
#include "app/tests/scheme_test_support.h"
#include "app/wizard/control_binding.h"
#include "app/wizard/property_manager.h"
#include "app/wizard/wizard_frame.h"
#include "app/wizard/wizard_manager.h"
#include "options/custom_properties.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>

using namespace app;

namespace binding_test {

// Offers the kinds of property a binding has to carry: text, bool, enum, flags and integer. Since
// Q_OBJECT stands in a .cpp file, the .moc include at the end of the file must stay, or the class
// has no meta-object to link with.
class BindingOptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER name)
    Q_PROPERTY(bool Recurse MEMBER recurse)
    Q_PROPERTY(Mode Kind MEMBER kind)
    Q_PROPERTY(Mode Choice MEMBER choice)
    Q_PROPERTY(Parts Include READ getInclude WRITE setInclude)
    Q_PROPERTY(QString Notes MEMBER notes)
    Q_PROPERTY(int Limit MEMBER limit)
public:
    // The values 0, 1 and 2 double as the combo box index and as the position in the radio button
    // list, so reordering them changes what the bindings test expects.
    enum Mode { First, Second, Third };
    Q_ENUM(Mode)
    enum Part { Mails = 1, Contacts = 2, Meetings = 4 };
    // The bits 1, 2 and 4 follow the order of the check boxes in the "Include" entry.
    Q_DECLARE_FLAGS(Parts, Part)
    Q_FLAG(Parts)

    Parts getInclude() const { return include; }
    void setInclude(Parts value) { include = value; }

    QString name;
    bool recurse = false;
    Mode kind = First;
    Mode choice = First;
    Parts include;
    QString notes;
    int limit = 0;
};

}  // namespace binding_test

// Without these operators, Mails | Meetings would be a plain int, which does not convert to Parts
// by itself.
Q_DECLARE_OPERATORS_FOR_FLAGS(binding_test::BindingOptions::Parts)

namespace {

using binding_test::BindingOptions;

// A page with one control, or one group of three, for each property of BindingOptions. The frame
// owns the controls as their parent, so the raw pointers need no delete.
struct BoundPage {
    BoundPage()
    {
        // The object names are what ties a control to its entry below; a renamed control would no
        // longer be found.
        name->setObjectName("edName");
        recurse->setObjectName("cbRecurse");
        kind->setObjectName("cbKind");
        kind->addItems({"first", "second", "third"});
        for (int i = 0; i < 3; ++i) {
            radios[i] = new QRadioButton(&frame);
            radios[i]->setObjectName(QStringLiteral("rb%1").arg(i));
            parts[i] = new QCheckBox(&frame);
            parts[i]->setObjectName(QStringLiteral("cbPart%1").arg(i));
        }
        notes->setObjectName("mmNotes");
        limit->setObjectName("seLimit");
        limit->setMaximum(1000);
    }
    // An entry is property=control, or a comma-separated group for an enum or flags. The last two
    // name a property and a control that do not exist: both must be passed over, and "Missing"
    // must not disturb edName, which "Name" has already filled.
    QStringList entries{
        "Name=edName",   "Recurse=cbRecurse", "Kind=cbKind",    "Choice=rb0,rb1,rb2", "Include=cbPart0,cbPart1,cbPart2",
        "Notes=mmNotes", "Limit=seLimit",     "Missing=edName", "Name=noSuchControl"};
    // Must stay ahead of the controls: members are initialised in declaration order, and the
    // controls take the frame as their parent.
    QWidget frame;
    QLineEdit* name = new QLineEdit(&frame);
    QCheckBox* recurse = new QCheckBox(&frame);
    QComboBox* kind = new QComboBox(&frame);
    QRadioButton* radios[3];
    QCheckBox* parts[3];
    QPlainTextEdit* notes = new QPlainTextEdit(&frame);
    QSpinBox* limit = new QSpinBox(&frame);
};

}  // namespace

TEST(WizardManager, KnowsPagesByNameAndTheLaterRegistrationWins)
{
    TWizardManager manager;
    // An unknown name gives an empty factory, not an error, so callers have to test it before
    // calling it.
    EXPECT_FALSE(manager.GetFrameClass("Unknown"));
    manager.RegisterClass([](QWidget* p) { return new TCommonWizardFrame(p); }, "Page");
    // Names are compared without regard to case, so "PAGE" replaces "Page", and looking up "page"
    // makes the process frame.
    manager.RegisterClass([](QWidget* p) -> TCommonWizardFrame* { return new TCommonWizardProcessFrame(p); }, "PAGE");
    // With a null parent nobody else owns the new frame, hence the unique_ptr.
    std::unique_ptr<TCommonWizardFrame> frame(manager.GetFrameClass("page")(nullptr));
    EXPECT_NE(qobject_cast<TCommonWizardProcessFrame*>(frame.get()), nullptr);
    // This asks the program-wide manager, not the local one filled above.
    for (const char* name : {"Cmd", "SourceOST", "DestinationPST", "ConvertProcess", "SourceFolders"})
        EXPECT_TRUE(WizardManager().HasFrameClass(name)) << name;
}

TEST(ClassManager, MakesClassesByNameAndInterfacesByIdentifier)
{
    TClassManager manager;
    const QUuid id("{CD1107ED-1BE0-4AC9-AC87-04683F29C57A}");
    EXPECT_FALSE(manager.GetClass("Browse"));
    EXPECT_EQ(manager.GetInterface(id), nullptr);
    manager.RegisterClass("Browse", [](QObject* parent) { return std::make_unique<QObject>(parent); });
    manager.RegisterInterface(id, [] { return std::make_shared<QObject>(); });
    EXPECT_TRUE(manager.GetClass("BROWSE"));
    // The first object is held while the second is made, so the two addresses can differ only
    // because they are separate objects.
    const auto first = manager.GetInterface(id);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(first, manager.GetInterface(id)) << "a new object each time";
}

TEST(PropertyManager, FindsTheValuePropertyOfAControlClass)
{
    TPropertyManager manager;
    struct Case {
        QString className;
        TTypeKind kind;
        QString property;
    };
    manager.RegisterProperty("TKindEdit", "count", TTypeKind::tkInteger);
    manager.RegisterProperty("TKindEdit", "caption", TTypeKind::tkString);
    manager.RegisterProperty("QLineEdit", "text", TTypeKind::tkUnknown);  // listed already: no second entry
    // Class names ignore case. A property of the wanted kind is preferred: TKindEdit gives
    // "caption" for a string although "count" was registered first. For a set, which neither
    // property is, the first one registered is the answer. An unlisted class gives an empty name.
    const Case cases[] = {
        {"QLineEdit", TTypeKind::tkString, "text"},
        {"qlineedit", TTypeKind::tkUnknown, "text"},
        {"QCheckBox", TTypeKind::tkInteger, "checked"},
        {"QComboBox", TTypeKind::tkInteger, "currentIndex"},
        {"QPlainTextEdit", TTypeKind::tkString, "plainText"},
        {"TKindEdit", TTypeKind::tkString, "caption"},
        {"TKindEdit", TTypeKind::tkSet, "count"},
        {"QWidget", TTypeKind::tkUnknown, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager.GetDefProp(c.className, c.kind), c.property) << c.className.toStdString();
}

TEST(ControlBinding, CarriesEveryKindOfPropertyBothWays)
{
    BoundPage page;
    BindingOptions options;
    options.name = "Mailbox";
    options.recurse = true;
    options.kind = BindingOptions::Third;
    options.choice = BindingOptions::Second;
    // Mails and Meetings make 1 + 4 = 5, so the first and third boxes must come up checked and the
    // second clear.
    options.include = BindingOptions::Mails | BindingOptions::Meetings;
    options.notes = "two\nlines";
    options.limit = 42;
    LoadBindings(page.entries, options, page.frame);
    EXPECT_EQ(page.name->text(), "Mailbox");
    EXPECT_TRUE(page.recurse->isChecked());
    EXPECT_EQ(page.kind->currentIndex(), 2);
    EXPECT_EQ(
        std::vector<bool>({page.radios[0]->isChecked(), page.radios[1]->isChecked(), page.radios[2]->isChecked()}),
        std::vector<bool>({false, true, false}));
    EXPECT_EQ(std::vector<bool>({page.parts[0]->isChecked(), page.parts[1]->isChecked(), page.parts[2]->isChecked()}),
              std::vector<bool>({true, false, true}));
    EXPECT_EQ(page.notes->toPlainText(), "two\nlines");
    EXPECT_EQ(page.limit->value(), 42);

    // Each control gets a value other than the loaded one, so a property that SaveBindings left
    // out would keep its old value and fail below.
    page.name->setText("Archive");
    page.recurse->setChecked(false);
    page.kind->setCurrentIndex(0);
    // Radio buttons with the same parent exclude each other, so this also clears the second one,
    // and Choice is saved as Third.
    page.radios[2]->setChecked(true);
    // Clearing bit 1 and setting bit 2 turns 5 into 6; the untouched third box has to keep its bit
    // 4.
    page.parts[0]->setChecked(false);
    page.parts[1]->setChecked(true);
    page.notes->setPlainText("one");
    page.limit->setValue(7);
    SaveBindings(page.entries, options, page.frame);
    EXPECT_EQ(options.name, "Archive");
    EXPECT_FALSE(options.recurse);
    EXPECT_EQ(options.kind, BindingOptions::First);
    EXPECT_EQ(options.choice, BindingOptions::Third);
    EXPECT_EQ(options.include, BindingOptions::Contacts | BindingOptions::Meetings);
    EXPECT_EQ(options.notes, "one");
    EXPECT_EQ(options.limit, 7);
}

TEST(ControlBinding, AControlWithoutAValuePropertyIsAnError)
{
    QWidget frame;
    // The control is found by its name, but its class has no value property listed. Unlike an
    // entry whose control is missing, this throws.
    auto* plain = new QFrame(&frame);
    plain->setObjectName("fr");
    BindingOptions options;
    try {
        LoadBindings({"Name=fr"}, options, frame);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Default property for class QFrame not defined");
    }
}

TEST(PageBase, CountsUpdatesAndKnowsItsSchemeNode)
{
    // A frame made without a scheme node has an empty class name, index -1 and no properties, yet
    // lets the user enter and go on.
    TCommonWizardFrame frame;
    EXPECT_EQ(frame.FrameClass(), "");
    EXPECT_EQ(frame.GetIndex(), -1);
    EXPECT_EQ(frame.Properties(), nullptr);
    EXPECT_FALSE(frame.InUpdate());
    // Updates nest by counting: after two begins, the first end leaves the count at one, so the
    // frame is still updating.
    frame.BeginUpdate();
    frame.BeginUpdate();
    frame.EndUpdate();
    EXPECT_TRUE(frame.InUpdate());
    frame.EndUpdate();
    EXPECT_FALSE(frame.InUpdate());
    EXPECT_EQ(frame.description()->text(), "Description");
    EXPECT_TRUE(frame.CanNext());
    EXPECT_TRUE(frame.CanEnter());
}

TEST(SchemeCheck, TheProgramsRegistriesPassTheEmbeddedSchemeAndReportAStrangePage)
{
    testing_support::TempDir dir;
    // The embedded scheme: every page is registered.
    EXPECT_NO_THROW(app_test::createProjectData(dir));

    // A scheme beside the program that names a page nobody registered.
    app_test::writeText(dir / "prog" / "XML", "TarvelConverter.xml",
                        "<wizard><page class=\"SourceOST\"/><page class=\"Mystery\"/></wizard>");
    QStringList shown;
    // The check runs while a project data module is being created, so the reporter has to be in
    // place before the next call. SourceOST is registered, so only Mystery is reported, and the
    // module is still returned.
    InstallTaskCheck(ProgramRegistries(), [&shown](const QString& message) { shown << message; });
    const auto data = app_test::createProjectData(dir);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.front(), "Page Mystery not exists\rXML: " + data->xmlFolder() + "TarvelConverter.xml");
    // Replaces the reporter that refers to the local list, which ends with this test; from here
    // on, a reported message counts as a failure.
    InstallTaskCheck(ProgramRegistries(), [](const QString& message) { ADD_FAILURE() << message.toStdString(); });
}

#include "page_base_gui_test.moc"
