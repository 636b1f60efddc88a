#pragma once
// Splitting a delimited list such as "pst;\"a;b\";ost" the way the system's
// delimited string lists read it: only `delimiter` separates (blanks are
// ordinary characters); a part that begins with `quote` is read up to the
// closing quote, a doubled quote inside standing for one, and loses its
// quotes (text after the closing quote starts a new part); a trailing
// delimiter gives a last empty part. An empty text gives no parts.

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace foundation {

QStringList SplitDelimitedText(QStringView text, QChar delimiter, QChar quote = QLatin1Char('"'));

}  // namespace foundation
