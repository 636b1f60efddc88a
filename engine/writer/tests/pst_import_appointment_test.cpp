// Appointments written through TPSTImport and read back through libpff:
// subject, the three bodies, start and end ([MS-OXOCAL] 2.2.1.5, 2.2.1.6),
// location and attendees.

#include "engine/writer/tests/pst_readback.h"
#include "engine/writer/tests/writer_fakes.h"
#include "testing/qstring_print.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace engine;
using namespace writer_test;

namespace {

// One appointment and what must be read back from it. The name is also the name of the case's
// folder in the PST and, with blanks and hyphens replaced, of its test.
struct AppointmentCase {
    const char* name;
    QString subject, textBody, htmlBody, rtfBody;
    QDateTime start, end;
    std::optional<QString> location;
    QList<TPSTRecipient> attendees;
};

std::vector<AppointmentCase> appointmentCases()
{
    const QDateTime nine(QDate(2021, 1, 2), QTime(9, 0), QTimeZone::utc());
    const QDateTime ten(QDate(2021, 1, 2), QTime(10, 30), QTimeZone::utc());
    // A local time: stored as the same instant in UTC.
    const QDateTime berlin(QDate(2021, 7, 1), QTime(14, 0), QTimeZone("Europe/Berlin"));
    return {
        {"plain", "Planning", "Agenda:\r\n1. plan", {}, {}, nine, ten, QStringLiteral("Room 1"), {}},
        {"html and rtf",
         "Review",
         {},
         "<p>Bring <b>notes</b></p>",
         "{\\rtf1\\ansi Bring notes\\par}",
         nine,
         ten,
         {},
         {}},
        {"non-ascii",
         QString::fromUtf8("Besprechung – Köln ✓"),
         QString::fromUtf8("Grüße"),
         {},
         {},
         berlin,
         berlin.addSecs(3600),
         QString::fromUtf8("Büro 3"),
         {}},
        {"attendees",
         "Team",
         "x",
         {},
         {},
         nine,
         ten,
         QStringLiteral("Hall"),
         {{"Bob", "bob@example.com", "SMTP"}, {"Dave", "/o=Org/cn=dave", "EX"}}},
    };
}

void PrintTo(const AppointmentCase& c, std::ostream* os)
{
    *os << c.name;
}

// Writes the appointments into one PST and lets the tests read that file. googletest counts the
// TEST_F and the instantiated TEST_P tests as two suites, so the set-up and tear-down run once for
// each and s_pst must bear being written again after its removal.
class AppointmentRoundTrip : public ::testing::TestWithParam<AppointmentCase> {
public:
    static void SetUpTestSuite()
    {
        s_pst.write("calendar.pst", [](TPSTImport& writer) {
            for (const AppointmentCase& c : appointmentCases()) {
                // A folder per case, named after it, lets the reading test find its appointment by
                // name and expect exactly one message there.
                const rdo::Folder folder = writer.AddFolder(writer.GetRoot(), c.name, "IPF.Appointment");
                TPSTFields fields;
                // The three bodies are added even when empty: an empty string must have the same
                // effect as no body, which the reading test checks.
                fields.Add("textbody", c.textBody);
                fields.Add("htmlbody", c.htmlBody);
                fields.Add("rtfbody", c.rtfBody);
                fields.Add("subject", c.subject);
                fields.Add("start", c.start);
                fields.Add("end", c.end);
                if (c.location)
                    fields.Add("location", *c.location);
                TPSTRecipients recipients;
                recipients.FTo = recipientList(c.attendees);
                writer.AddAppointment(&folder, fields, recipients, nullptr, nullptr);
            }
            // The null folder stands for the default calendar. This item has no start, end or
            // bodies, so it also shows that a subject alone is enough.
            TPSTFields fields;
            fields.Add("subject", "Default calendar");
            writer.AddAppointment(nullptr, fields, TPSTRecipients{}, nullptr, nullptr);
        });
    }
    static void TearDownTestSuite() { s_pst.remove(); }

protected:
    static inline SuitePst s_pst;
};

}  // namespace

// Plain TEST_F on a parameterised fixture: GetParam must not be called here, since no parameter is
// set.
TEST_F(AppointmentRoundTrip, TheFilePassesTheReadersAndNoFolderMeansTheCalendar)
{
    EXPECT_EQ(readerFailures(s_pst.path()), "");
    const auto calendar = PstReadback(s_pst.path()).messages({kTop, "Calendar"});
    ASSERT_EQ(calendar.size(), 1u);
    EXPECT_EQ(calendar[0].text(0x0037), "Default calendar");
    EXPECT_EQ(calendar[0].text(0x001A), "IPM.Appointment");
}

TEST_P(AppointmentRoundTrip, ReadsBackFieldByField)
{
    const AppointmentCase& c = GetParam();
    const auto messages = PstReadback(s_pst.path()).messages({kTop, c.name});
    ASSERT_EQ(messages.size(), 1u);
    const ReadMessage& m = messages.front();
    EXPECT_EQ(m.text(0x001A), "IPM.Appointment");
    EXPECT_EQ(m.text(0x0037), c.subject);
    // A missing plain body and an empty one both pass. The HTML and RTF bodies below are stricter:
    // when the case has none, the property itself must be absent.
    if (c.textBody.isEmpty())
        EXPECT_FALSE(m.plainBody().value_or(QString()).size());
    else
        EXPECT_EQ(m.plainBody(), c.textBody);
    if (c.htmlBody.isEmpty())
        EXPECT_FALSE(m.htmlBody());
    else
        EXPECT_EQ(m.htmlBody(), c.htmlBody.toUtf8());
    if (c.rtfBody.isEmpty())
        EXPECT_FALSE(m.rtfBody());
    else
        EXPECT_EQ(m.rtfBody(), c.rtfBody.toLatin1());
    // Start and end are each stored twice, as a named property of the appointment set and under a
    // plain tag (0x0060, 0x0061); both copies must hold the same instant.
    EXPECT_EQ(m.filetime(NamedId{0x820D, kPsetidAppointment}), fileTimeOf(c.start));
    EXPECT_EQ(m.filetime(NamedId{0x820E, kPsetidAppointment}), fileTimeOf(c.end));
    EXPECT_EQ(m.filetime(0x0060), fileTimeOf(c.start));
    EXPECT_EQ(m.filetime(0x0061), fileTimeOf(c.end));
    // Both sides are optionals, so a case without a location passes only when the property is
    // absent, not when it is an empty string.
    EXPECT_EQ(m.text(NamedId{0x8208, kPsetidAppointment}), c.location);

    const auto rows = m.recipients();
    ASSERT_EQ(rows.size(), std::size_t(c.attendees.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows are compared by position, so the attendees must keep the order of the To list.
        // Dave's EX address has to come back unchanged, not turned into an SMTP one.
        const TPSTRecipient& a = c.attendees[qsizetype(i)];
        SCOPED_TRACE(a.Name.toStdString());
        EXPECT_EQ(rows[i].int32(0x0C15), 1u);  // required attendee
        EXPECT_EQ(rows[i].text(0x3001), a.Name);
        EXPECT_EQ(rows[i].text(0x3002), a.AddressType);
        EXPECT_EQ(rows[i].text(0x3003), a.Address);
    }
}

INSTANTIATE_TEST_SUITE_P(Appointments, AppointmentRoundTrip, ::testing::ValuesIn(appointmentCases()),
                         [](const ::testing::TestParamInfo<AppointmentCase>& info) {
                             // googletest allows only letters, digits and underscores in a test
                             // name, so "html and rtf" becomes "html_and_rtf" and "non-ascii"
                             // becomes "non_ascii".
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ' || ch == '-')
                                     ch = '_';
                             return name;
                         });
