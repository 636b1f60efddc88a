#include "app/cmdline/progress_line.h"

#include <QStringView>

#include <sys/ioctl.h>

#include <cstdlib>

namespace app {

namespace {

// The columns a code point takes: two for the wide East Asian ranges, none
// for combining marks and controls, else one. Independent of the locale,
// which a run in the C locale would make say nothing.
int codePointColumns(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x300 && c < 0x370) || (c >= 0x200B && c <= 0x200F))
        return 0;
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
                      (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                      (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

int columnsOf(const QString& text)
{
    int columns = 0;
    for (const char32_t c : text.toUcs4())
        columns += codePointColumns(c);
    return columns;
}

// The longest start of text (fromEnd: end) that takes at most columns.
QString within(const QString& text, int columns, bool fromEnd)
{
    QList<uint> points = text.toUcs4();
    int used = 0;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const char32_t c = points[fromEnd ? points.size() - 1 - i : i];
        if (used + codePointColumns(c) > columns)
            break;
        used += codePointColumns(c);
        ++kept;
    }
    if (fromEnd)
        points.remove(0, points.size() - kept);
    else
        points.resize(kept);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
}

}  // namespace

int TerminalColumns(int fd)
{
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    if (const char* text = std::getenv("COLUMNS")) {
        const int columns = std::atoi(text);
        if (columns > 0)
            return columns;
    }
    return 80;
}

QString FitProgressLine(const QString& folder, const QString& count, int columns)
{
    const int room = columns - 1;
    const QString tail = QStringLiteral(": ") + count;
    const int tailColumns = columnsOf(tail);
    if (columnsOf(folder) + tailColumns <= room)
        return folder + tail;
    // The path's start and end around "…", the end (the folder's own name)
    // given the odd column.
    const int forFolder = room - tailColumns - 1;
    if (forFolder < 2)
        return within(count, room, false);
    const int head = forFolder / 2;
    return within(folder, head, false) + QStringLiteral("…") + within(folder, forFolder - head, true) + tail;
}

}  // namespace app
