#include "foundation/files/text_lines.h"

#include "foundation/core/error.h"
#include "foundation/files/file_name_bytes.h"

#include <QFile>
#include <QStringDecoder>

namespace foundation {

QStringList LoadTextLines(const QString& fileName, qint64 maxBytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(fileName, file.errorString());
    // Read one byte past the limit, so that an endless device stops there.
    const QByteArray bytes = maxBytes < 0 ? file.readAll() : file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(fileName, file.errorString());
    if (maxBytes >= 0 && bytes.size() > maxBytes)
        throw EFOpenError(fileName, QStringLiteral("it holds more than %1 bytes").arg(maxBytes));
    // Without a byte-order mark the lines are file names and keys: bytes
    // that are not UTF-8 are kept, not replaced (see DecodeFileName).
    const auto encoding = QStringConverter::encodingForData(bytes);
    const QString text = encoding ? QStringDecoder(*encoding)(bytes) : DecodeFileName(bytes);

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
