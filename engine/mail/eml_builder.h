#pragma once
// Builds the RFC 822 text (EML) of a mail that the PST writer imports: the
// sender, subject and date header fields, and the plain and HTML bodies as
// UTF-8 in Base64. Recipients and attachments travel beside the text, never
// in it.

#include <QDateTime>
#include <QString>
#include <QStringList>

struct EmlContent {
    QString senderName;
    QString senderAddress;
    QString subject;
    QDateTime date;  // invalid: no Date field
    QString textBody;
    QString htmlBody;
};

// The text as lines without their CR LF line ends. `boundary` is used for a
// multipart/alternative body (a fresh one is made when empty).
QStringList buildEml(const EmlContent& content, const QString& boundary = QString());

// The RFC 5322 form of a date, with the offset from UTC in force at that
// instant in the date's own time zone: "Tue, 3 Mar 2015 14:05:09 +0100".
QString formatMailDate(const QDateTime& date);

// A header field value: printable ASCII stays as it is; anything else (8-bit
// text, control characters, CR or LF) becomes RFC 2047 encoded words
// ("=?utf-8?B?...?="), so no value can start a header field of its own.
QString encodeHeaderText(const QString& text);
