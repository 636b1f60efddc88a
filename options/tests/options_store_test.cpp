#include "options/custom_properties.h"
#include "options/tests/memory_ini.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

// A nested group with a group of its own.
class InnerGroup : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Label MEMBER label)
    Q_PROPERTY(int Level MEMBER level)
public:
    using QObject::QObject;
    QString label;
    int level = 0;
};

class OuterGroup : public QObject {
    Q_OBJECT
    Q_PROPERTY(double Ratio MEMBER ratio)
    Q_PROPERTY(InnerGroup* Inner READ innerGroup CONSTANT)
public:
    explicit OuterGroup(QObject* parent) : QObject(parent), inner(new InnerGroup(this)) {}
    InnerGroup* innerGroup() const { return inner; }
    double ratio = 0.5;
    InnerGroup* inner;
};

// An options object inside an options object: saved through its own list.
class ChildOptions : public TCustomProperties {
    Q_OBJECT
public:
    using TCustomProperties::TCustomProperties;
};

// One published property of every stored kind.
class KindsOptions : public TCustomProperties {
    Q_OBJECT
    Q_CLASSINFO("CmdIgnore", "Hidden")
    Q_PROPERTY(QString Text MEMBER text)
    Q_PROPERTY(QByteArray Bytes MEMBER bytes)
    Q_PROPERTY(bool Flag MEMBER flag)
    Q_PROPERTY(int Number MEMBER number)
    Q_PROPERTY(qint64 Big MEMBER big)
    Q_PROPERTY(uint Unsigned MEMBER unsignedValue)
    Q_PROPERTY(double Real MEMBER real)
    Q_PROPERTY(QChar Letter MEMBER letter)
    Q_PROPERTY(Colour Shade MEMBER shade)
    Q_PROPERTY(Parts Sections READ getSections WRITE setSections)
    Q_PROPERTY(OuterGroup* Outer READ outerGroup CONSTANT)
    Q_PROPERTY(ChildOptions* Child READ child CONSTANT)
    Q_PROPERTY(QString Hidden MEMBER hidden)
    Q_PROPERTY(QString WizardPage MEMBER wizardPage)
    Q_PROPERTY(QString CMDLine MEMBER cmdLine)
    Q_PROPERTY(QString ReadOnly READ readOnly)
public:
    enum Colour { clRed, clGreen, clBlue };
    Q_ENUM(Colour)
    enum Part { ptHead = 1, ptBody = 2, ptTail = 4 };
    Q_DECLARE_FLAGS(Parts, Part)
    Q_FLAG(Parts)

    explicit KindsOptions(QObject* parent = nullptr)
        : TCustomProperties(parent), outer(new OuterGroup(this)), childOptions(new ChildOptions(this)) {}
    OuterGroup* outerGroup() const { return outer; }
    ChildOptions* child() const { return childOptions; }
    QString readOnly() const { return QStringLiteral("fixed"); }
    Parts getSections() const { return sections; }
    void setSections(Parts value) { sections = value; }

    QString text = QStringLiteral("start");
    QByteArray bytes = "raw";
    bool flag = false;
    int number = 1;
    qint64 big = 2;
    uint unsignedValue = 3;
    double real = 0.0;
    QChar letter = u'a';
    Colour shade = clRed;
    Parts sections = ptHead;
    OuterGroup* outer;
    ChildOptions* childOptions;
    QString hidden;
    QString wizardPage;
    QString cmdLine;
};

const char* const kDefaultOptions =
    "Properties: InternalDLL=False\n"
    "Properties: KeepFolderStructure=True\n"
    "Properties: KeepFolderLevel=0\n"
    "Properties: CheckFileMode=cfmAsk\n"
    "Properties: OpenDestination=True\n"
    "Properties: CombineFiles=False\n"
    "Properties: CopyDateStamps=False\n"
    "Properties: ForceInternal=False\n"
    "Properties: MaxPages=0\n"
    "Properties: SelectConvertType=False\n"
    "Properties\\ProcessedFiles: SuccessFolder=<#0>\n"
    "Properties\\ProcessedFiles: ErrorFolder=<#0>\n"
    "Properties\\ProcessedFiles: DeleteOriginals=False\n"
    "Properties\\IndexFile: FileName=<#0>\n";

QString saved(const TCustomProperties& options)
{
    MemoryIni ini;
    EXPECT_TRUE(ini.OpenKey(QStringLiteral("Properties"), true));
    options.SaveToIni(ini);
    return ini.Dump();
}

void load(TCustomProperties& options, const QString& dump)
{
    MemoryIni ini;
    ini.Load(dump);
    ASSERT_TRUE(ini.OpenKey(QStringLiteral("Properties"), false));
    options.LoadFromIni(ini);
}

TEST(OptionsStore, DefaultsSaveInOrderWithEmptyTextMarks)
{
    TCustomProperties options;
    options.SetDestination(QStringLiteral("/out/x.pst"));
    options.setProperty("LogTemplate", QStringLiteral("ignored"));
    options.setProperty("NoGUI", true);
    EXPECT_EQ(saved(options).toStdString(), kDefaultOptions);
}

TEST(OptionsStore, EveryKindRoundTripsWhateverTheLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    KindsOptions source;
    source.text.clear();
    source.bytes = "b\xc3\xa4r";
    source.flag = true;
    source.number = -42;
    source.big = 9007199254740993LL;
    source.unsignedValue = 4000000000u;
    source.real = 1234.5625;
    source.letter = QChar(0x20AC);
    source.shade = KindsOptions::clBlue;
    source.sections = KindsOptions::Parts(KindsOptions::ptHead | KindsOptions::ptTail);
    source.outer->ratio = -0.125;
    source.outer->inner->label = QStringLiteral("deep");
    source.outer->inner->level = 7;
    source.childOptions->ProcessedFiles()->FErrorFolder = QStringLiteral("/err");
    source.hidden = QStringLiteral("never");
    source.wizardPage = QStringLiteral("never");
    source.cmdLine = QStringLiteral("never");

    const QString dump = saved(source);
    const QString expected = QStringLiteral(
        "Properties: Text=<#0>\n"
        "Properties: Bytes=b\u00e4r\n"
        "Properties: Flag=True\n"
        "Properties: Number=-42\n"
        "Properties: Big=9007199254740993\n"
        "Properties: Unsigned=4000000000\n"
        "Properties: Real=1234.5625\n"
        "Properties: Letter=8364\n"
        "Properties: Shade=clBlue\n"
        "Properties: Sections=ptHead,ptTail\n");
    EXPECT_TRUE(dump.startsWith(expected)) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("Properties\\Outer: Ratio=-0.125\n")));
    EXPECT_TRUE(dump.contains(QStringLiteral("Properties\\Outer\\Inner: Label=deep\n")));
    EXPECT_TRUE(dump.contains(QStringLiteral("Properties\\Child: KeepFolderStructure=True\n")));
    EXPECT_TRUE(dump.contains(QStringLiteral("Properties\\Child\\ProcessedFiles: ErrorFolder=/err\n")));
    EXPECT_FALSE(dump.contains(QStringLiteral("never")));
    EXPECT_FALSE(dump.contains(QStringLiteral("ReadOnly")));
    EXPECT_FALSE(dump.contains(QStringLiteral("objectName")));

    KindsOptions target;
    load(target, dump);
    EXPECT_EQ(target.text, QString());
    EXPECT_EQ(target.bytes, source.bytes);
    EXPECT_TRUE(target.flag);
    EXPECT_EQ(target.number, -42);
    EXPECT_EQ(target.big, source.big);
    EXPECT_EQ(target.unsignedValue, source.unsignedValue);
    EXPECT_EQ(target.real, 1234.5625);
    EXPECT_EQ(target.letter, QChar(0x20AC));
    EXPECT_EQ(target.shade, KindsOptions::clBlue);
    EXPECT_EQ(target.sections, source.sections);
    EXPECT_EQ(target.outer->ratio, -0.125);
    EXPECT_EQ(target.outer->inner->label, QStringLiteral("deep"));
    EXPECT_EQ(target.outer->inner->level, 7);
    EXPECT_EQ(target.childOptions->ProcessedFiles()->FErrorFolder, QStringLiteral("/err"));
    EXPECT_EQ(target.hidden, QString());
    QLocale::setDefault(before);
}

TEST(OptionsStore, ClearedStringIsSavedAndReloadedEmpty)
{
    TCustomProperties cleared;
    cleared.ProcessedFiles()->FSuccessFolder.clear();
    TCustomProperties target;
    target.ProcessedFiles()->FSuccessFolder = QStringLiteral("/was/set");
    load(target, saved(cleared));
    EXPECT_EQ(target.ProcessedFiles()->FSuccessFolder, QString());

    KindsOptions kinds;
    kinds.bytes = "set";
    kinds.text = QStringLiteral("set");
    load(kinds, QStringLiteral("Properties: Bytes=<#0>\nProperties: Text=<#0>\n"));
    EXPECT_TRUE(kinds.bytes.isEmpty());
    EXPECT_TRUE(kinds.text.isEmpty());
}

TEST(OptionsStore, HandEditedValues)
{
    const struct {
        const char* line;
        bool flag;
        KindsOptions::Parts set;
        int number;
        QChar letter;
    } cases[] = {
        {"Properties: Flag=true", true, KindsOptions::ptHead, 1, u'a'},
        {"Properties: Flag=maybe", false, KindsOptions::ptHead, 1, u'a'},
        {"Properties: Sections=<EMPTY>", false, {}, 1, u'a'},
        {"Properties: Sections=[ptBody, pttail]", false, KindsOptions::Parts(KindsOptions::ptBody | KindsOptions::ptTail), 1, u'a'},
        {"Properties: Sections=ptBody,ptNone", false, KindsOptions::ptHead, 1, u'a'},
        {"Properties: Number=12x", false, KindsOptions::ptHead, 1, u'a'},
        {"Properties: Letter=x", false, KindsOptions::ptHead, 1, QChar(u'\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        KindsOptions options;
        // A bad value is skipped and the next one still read.
        load(options, QString::fromUtf8(c.line) + QStringLiteral("\nProperties: Text=after\n"));
        EXPECT_EQ(options.flag, c.flag);
        EXPECT_EQ(options.sections, c.set);
        EXPECT_EQ(options.number, c.number);
        EXPECT_EQ(options.letter, c.letter);
        EXPECT_EQ(options.text, QStringLiteral("after"));
    }
    TCustomProperties options;
    options.SetPropertyOptions({});
    load(options, QStringLiteral("Properties: KeepFolderLevel=3\nProperties: CheckFileMode=CFMSKIP\n"));
    EXPECT_TRUE(options.property("KeepFolderStructure").toBool());  // missing: unchanged
    EXPECT_EQ(options.property("KeepFolderLevel").toInt(), 3);
    EXPECT_EQ(options.property("CheckFileMode").value<TCheckFileMode>(), TCustomProperties::cfmSkip);
}

TEST(OptionsStore, MissingSubKeyKeepsNestedValues)
{
    TCustomProperties options;
    options.ProcessedFiles()->FErrorFolder = QStringLiteral("/keep");
    load(options, QStringLiteral("Properties: MaxPages=5\n"));
    EXPECT_EQ(options.ProcessedFiles()->FErrorFolder, QStringLiteral("/keep"));
    EXPECT_EQ(options.property("MaxPages").toInt(), 5);
}

TEST(OptionsStore, IgnoreListIsHonouredPerObject)
{
    TCustomProperties first;
    first.SetIgnoreProps(QStringLiteral("converttype;MaxPages;"));
    TCustomProperties second;
    second.SetIgnoreProps(QStringLiteral("CopyDateStamps"));
    const QString a = saved(first);
    const QString b = saved(second);
    EXPECT_FALSE(a.contains(QStringLiteral("MaxPages")));
    EXPECT_TRUE(a.contains(QStringLiteral("CopyDateStamps")));
    EXPECT_TRUE(b.contains(QStringLiteral("MaxPages")));
    EXPECT_FALSE(b.contains(QStringLiteral("CopyDateStamps")));
    EXPECT_EQ(saved(TCustomProperties()).toStdString(), kDefaultOptions);
}

TEST(OptionsStore, AssignCopiesSavedPropertiesAndList)
{
    TCustomProperties source;
    source.setProperty("CheckFileMode", QVariant::fromValue(TCustomProperties::cfmRename));
    source.ProcessedFiles()->FSuccessFolder = QStringLiteral("/done");
    source.SetDestination(QStringLiteral("/out/a.pst"));
    source.SetPropertyOptions(TCustomProperties::potPreview);
    source.List().Add(QStringLiteral("/in/a.ost"));

    TCustomProperties target;
    target.SetDestination(QStringLiteral("/out/b.pst"));
    target.ProcessedFiles()->FErrorFolder = QStringLiteral("/overwritten");
    target.Assign(source);
    EXPECT_EQ(target.property("CheckFileMode").value<TCheckFileMode>(), TCustomProperties::cfmRename);
    EXPECT_EQ(target.ProcessedFiles()->FSuccessFolder, QStringLiteral("/done"));
    EXPECT_EQ(target.ProcessedFiles()->FErrorFolder, QString());
    EXPECT_EQ(target.Destination(), QStringLiteral("/out/b.pst"));
    EXPECT_FALSE(target.Preview());
    ASSERT_EQ(target.List().Count(), 1);
    EXPECT_EQ(target.List().GetPath(0), QStringLiteral("/in/a.ost"));
}

}  // namespace

#include "options_store_test.moc"
