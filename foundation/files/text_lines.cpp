#include "foundation/files/text_lines.h"

#include "foundation/core/error.h"
#include "platform/system/file_calls.h"
#include "platform/system/file_name_bytes.h"

#include <QFile>
#include <QStringDecoder>

namespace foundation {

QStringList LoadTextLines(const QString& fileName, qint64 maxBytes)
{
    QFile file;
    QString reason;
    if (!sys::openFile(file, fileName, QIODevice::ReadOnly, &reason))
        throw EFOpenError(fileName, reason);
    // Read one byte past the limit, so that an endless device stops there.
    const QByteArray bytes = maxBytes < 0 ? file.readAll() : file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(fileName, file.errorString());
    if (maxBytes >= 0 && bytes.size() > maxBytes)
        throw EFOpenError(fileName, QStringLiteral("it holds more than %1 bytes").arg(maxBytes));
    // Without a byte-order mark the lines are file names and keys: bytes
    // that are not UTF-8 are kept, not replaced (see DecodeFileName).
    const auto encoding = QStringConverter::encodingForData(bytes);
    const QString text = encoding ? QStringDecoder(*encoding)(bytes) : sys::DecodeFileName(bytes);

    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

}  // namespace foundation
