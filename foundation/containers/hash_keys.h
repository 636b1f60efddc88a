#pragma once
// How the typed hash tables compare string keys without regard to case.
// Nothing here depends on the locale.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace foundation {

// 8-bit keys: each character upper-cased by the fixed Windows-1252 table
// (a-z to A-Z, š œ ž to Š Œ Ž, à-þ to À-Þ except ÷, ÿ to Ÿ), every other
// character kept. The 8-bit code page here is UTF-8, so the table is applied
// to the characters a valid UTF-8 sequence encodes (which keeps distinct
// characters distinct); bytes that are not valid UTF-8 are kept as they are.
QByteArray foldAnsiKey(QByteArrayView key);

// UTF-16 keys: each code unit replaced by its Unicode simple case folding;
// units below U+0041 or above U+FF3A, U+0130 and surrogates are kept.
QString foldWideKey(QStringView key);

// The 8-bit form of a UTF-16 key: the system's 8-bit code page, UTF-8.
inline QByteArray ansiKey(const QString& key)
{
    return key.toUtf8();
}

// The key rules as functions of one argument, for the tables' fold slot.
namespace detail {

inline QByteArray foldAnsi(const QByteArray& key)
{
    return foldAnsiKey(key);
}
inline QByteArray exactAnsi(const QByteArray& key)
{
    return key;
}
inline QString foldWide(const QString& key)
{
    return foldWideKey(key);
}
inline QString exactWide(const QString& key)
{
    return key;
}

}  // namespace detail

}  // namespace foundation
