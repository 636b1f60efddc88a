/*
 * Prints a libpff error's backtrace into a fixed buffer and keeps its first non-empty line,
 * trimmed; a null error or failed print gives an empty string.
 */
#include "engine/ost/pff_error_text.h"

#include <QStringList>

namespace engine {

QString libraryErrorText(libpff_error_t* error)
{
    if (!error)
        return {};
    char text[8192] = {};
    if (libpff_error_backtrace_sprint(error, text, sizeof text) < 0)
        return {};
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.first().trimmed();
}

}  // namespace engine
