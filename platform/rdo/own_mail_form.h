#pragma once
// The one form of mail the converter writes itself for every message it
// imports (engine/mail's EML builder): From, Subject, Date and MIME-Version
// in plain ASCII, then one base64 UTF-8 text part or a multipart/alternative
// of a plain and an HTML one. Read here without GMime, whose parse and
// object tree cost far more than such a mail's content: the reader takes a
// text only where every field is in that form and its meaning is plain, and
// leaves every other text (any other header, an encoded word, a quoted
// name, a line end out of place) to GMime, so that the draft comes out the
// same either way.

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace rdo {

struct OwnMailForm {
    QByteArray subject;                // empty: no Subject header
    QByteArray fromName;               // empty: a bare address
    QByteArray fromAddress;            // empty: no From header
    std::optional<std::int64_t> date;  // seconds since 1970 (UTC)
    QByteArray headers;                // the header block with LF line ends
    std::optional<QByteArray> text;    // the decoded UTF-8 bytes of the parts
    std::optional<QByteArray> html;
};

// Null when `eml` is not in that form in every detail.
std::optional<OwnMailForm> readOwnMailForm(const QByteArray& eml);

}  // namespace rdo
