#pragma once
// Readable QString, QStringList and QByteArray values in test failure messages.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", " : "") << '"' << list[i].toStdString() << '"';
    *os << '}';
}

// Bytes as text with the unprintable ones escaped; long values cut short.
inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    constexpr qsizetype kShown = 400;
    *os << bytes.size() << " bytes \"";
    for (qsizetype i = 0; i < bytes.size() && i < kShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\')
            *os << char(c);
        else
            *os << "\\x"
                << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
    }
    *os << (bytes.size() > kShown ? "\"..." : "\"");
}
