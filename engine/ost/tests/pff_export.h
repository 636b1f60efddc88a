#pragma once
// The export of `pffexport -m items` read back as a tree: the independent
// reading of a file that the model's data tests compare with.

#include "testing/qstring_print.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <filesystem>
#include <map>
#include <optional>

namespace ost_test {

struct ExportRecipient {
    QString displayName;
    QString email;
    QString addressType;
    QString type;  // "To", "CC", "BCC", "Originator"...
};

struct ExportAttachment {
    QString name;                      // as pffexport wrote it (may be cut short)
    std::filesystem::path file;        // empty for an embedded message
    std::filesystem::path messageDir;  // the embedded message's folder
};

struct ExportItem {
    QString kind;  // "Message", "Meeting", "Appointment", "Contact", ...
    std::filesystem::path dir;
    QMap<QString, QString> fields;  // "Subject", "Sender name", "Client submit time", ...
    bool hasRecipients = false;     // pffexport writes none for meetings
    QList<ExportRecipient> recipients;
    std::map<int, ExportAttachment> attachments;  // by 1-based number
};

struct ExportFolder {
    QString path;                     // names below the export root joined with "/"
    std::map<int, ExportItem> items;  // by 1-based number (the message index + 1)
};

// Runs pffexport on the file into the folder; returns the export root (empty
// and a test failure when pffexport fails).
std::filesystem::path runPffExport(const std::filesystem::path& file, const std::filesystem::path& into);

// Every folder of the export by path.
std::map<QString, ExportFolder> readExport(const std::filesystem::path& root);

// One item folder (also an embedded message's folder).
ExportItem readItem(const std::filesystem::path& dir, const QString& kind);

// pffexport writes '_' for the characters a file name should not hold: a
// model name matches when it differs only there.
bool sameExportName(const QString& modelName, const QString& exportName);

// "Aug 12, 2021 20:20:45.931420800 UTC" to UTC, milliseconds kept.
QDateTime parseExportTime(const QString& text);

}  // namespace ost_test
