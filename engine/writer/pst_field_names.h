#pragma once
// The names of the fields (TPSTFields) that travel with an item to the PST
// writer: the converter adds them, the writer reads them, both through these.

#include <QString>

namespace engine::field_names {

// A mail's, beside its MIME text.
inline const QString kRtf = QStringLiteral("RTF");  // the RTF body as the store holds it
inline const QString kRead = QStringLiteral("read");
inline const QString kReceived = QStringLiteral("received");

// An appointment's.
inline const QString kTextBody = QStringLiteral("textbody");
inline const QString kHtmlBody = QStringLiteral("htmlbody");
inline const QString kRtfBody = QStringLiteral("rtfbody");
inline const QString kSubject = QStringLiteral("subject");
inline const QString kStart = QStringLiteral("start");
inline const QString kEnd = QStringLiteral("end");
inline const QString kLocation = QStringLiteral("location");

}  // namespace engine::field_names
