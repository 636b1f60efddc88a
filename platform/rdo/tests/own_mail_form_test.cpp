// The reader of the converter's own form of mail on headers cut short: it
// leaves such a text to GMime (no form) and reads no byte outside it.

#include "platform/rdo/own_mail_form.h"

#include <gtest/gtest.h>

namespace {

QByteArray alternativeWithBoundaryLine(const QByteArray& boundaryLine)
{
    const QByteArray part = "Content-Transfer-Encoding: base64\r\n\r\neA==\r\n";
    return "From: a@example.org\r\nSubject: x\r\nMIME-Version: 1.0\r\nContent-Type: multipart/alternative;\r\n" +
           boundaryLine + "\r\n\r\nThis is a multi-part message in MIME format.\r\n\r\n--b\r\n" +
           "Content-Type: text/plain; charset=\"utf-8\"\r\n" + part + "\r\n--b\r\n" +
           "Content-Type: text/html; charset=\"utf-8\"\r\n" + part + "\r\n--b--\r\n";
}

}  // namespace

TEST(OwnMailForm, BoundaryLineCutShortIsNoOwnForm)
{
    for (const char* line : {"\tboundary=\"", "\tboundary=\"\"", "\tboundary=\"b"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(rdo::readOwnMailForm(alternativeWithBoundaryLine(line)).has_value());
    }
    EXPECT_TRUE(rdo::readOwnMailForm(alternativeWithBoundaryLine("\tboundary=\"b\"")).has_value());
}

// GMime reads a domain of punycode labels ("xn--") as the Unicode name it
// stands for: such an address is not plain, and the mail goes to GMime.
TEST(OwnMailForm, InternationalDomainIsNoOwnForm)
{
    auto mail = [](const char* from) {
        return QByteArray("From: ") + from +
               "\r\nSubject: x\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\neA==\r\n";
    };
    for (const char* from : {"Grace <grace@example.xn--net>", "a@xn--bcher-kva.example", "a@XN--bcher-kva.example"}) {
        SCOPED_TRACE(from);
        EXPECT_FALSE(rdo::readOwnMailForm(mail(from)).has_value());
    }
    EXPECT_TRUE(rdo::readOwnMailForm(mail("Grace <grace@example.net>")).has_value());
    EXPECT_TRUE(rdo::readOwnMailForm(mail("a@axn--b.example")).has_value());
}
