/*
 * Checks the small condition language of the scheme, in which a property, possibly of a nested
 * object, is compared with a word. A test object offers an enum, a bool, a text and two nested
 * objects; the last test uses the program's real options object.
 */
#include "app/projectdata/scheme_condition.h"

#include "options/custom_properties.h"
#include "testing/case_names.h"

#include <gtest/gtest.h>

#include <QObject>

using options::TCustomProperties;

namespace {

class Level : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Level READ level CONSTANT)
public:
    using QObject::QObject;
    // Both nested objects answer "high", so a path that ends here shows that the object was found.
    QString level() const { return QStringLiteral("high"); }
};

class Options : public QObject {
    Q_OBJECT
public:
    enum Mode { fast, slow };
    // Registers the enum with the meta-object system, so that the value can be compared by its
    // name, "fast", rather than by number.
    Q_ENUM(Mode)
private:
    Q_PROPERTY(Mode Mode READ mode CONSTANT)
    Q_PROPERTY(bool Enabled READ enabled CONSTANT)
    Q_PROPERTY(QString Name READ name CONSTANT)
    Q_PROPERTY(QObject* Sub READ sub CONSTANT)
public:
    // No property is called Child; the object is found by this object name among the children.
    Options() { m_child.setObjectName(QStringLiteral("Child")); }
    enum Mode mode() const { return fast; }
    bool enabled() const { return true; }
    QString name() const { return QStringLiteral("Outlook"); }
    QObject* sub() const { return const_cast<Level*>(&m_sub); }

private:
    Level m_sub;
    // The parent makes it a child that can be searched for, whereas m_sub has none and is reached
    // through its property. As a member it is destroyed before the QObject base deletes its
    // remaining children.
    Level m_child{this};
};

struct Case {
    const char* condition;
    bool holds;
};

// GoogleTest finds this function through the namespace of Case and prints the condition instead of
// the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << '"' << c.condition << '"';
}

class SchemeCondition : public ::testing::TestWithParam<Case> {};

TEST_P(SchemeCondition, Holds)
{
    const Options options;
    EXPECT_EQ(app::schemeConditionHolds(QString::fromUtf8(GetParam().condition), options), GetParam().holds);
}

// Mode is "fast" throughout. The pair "<>" negates, while a single "<" or ">" gives the same
// result as "=". A missing property reads as empty text, so "Missing=" holds and "Missing=x" does
// not.
INSTANTIATE_TEST_SUITE_P(Texts, SchemeCondition,
                         ::testing::Values(Case{"", true}, Case{"Mode=fast", true}, Case{"Mode=FAST", true},
                                           Case{"Mode<>fast", false}, Case{"Mode<>slow", true}, Case{"Mode>fast", true},
                                           Case{"Mode<fast", true}, Case{"Mode==slow", false},
                                           Case{"Name=outlook", true}, Case{"Enabled=true", true},
                                           Case{"Enabled=False", false}, Case{"Sub.Level=HIGH", true},
                                           Case{"Child.Level=high", true}, Case{"Sub.Missing=high", false},
                                           Case{"Nothing.Level=high", false}, Case{"Missing=", true},
                                           Case{"Missing=x", false},
                                           // blanks belong to the words
                                           Case{"Mode = fast", false}),
                         testing_support::namedBy([](const Case& c) { return c.condition; }));

// The program's options objects find their nested groups themselves.
TEST(SchemeConditionOptions, NestedGroupsOfAnOptionsObject)
{
    TCustomProperties options;
    const QString condition = QStringLiteral("ProcessedFiles.DeleteOriginals=true");
    // The option is off at first, so the change of result comes from setting the field below.
    EXPECT_FALSE(app::schemeConditionHolds(condition, options));
    options.ProcessedFiles()->FDeleteOriginals = true;
    EXPECT_TRUE(app::schemeConditionHolds(condition, options));
    EXPECT_TRUE(app::schemeConditionHolds(QStringLiteral("processedfiles.DeleteOriginals<>false"), options));
}

}  // namespace

#include "scheme_condition_test.moc"
