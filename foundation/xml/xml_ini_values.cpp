// The value operations of the settings store.

#include "foundation/format/value_format.h"
#include "foundation/strings/word_utils.h"
#include "foundation/xml/ini_value_text.h"
#include "foundation/xml/xml_ini_guard.h"
#include "foundation/xml/xml_ini_store.h"
#include "foundation/xml/xml_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace foundation {

IniStatus TXMLIni::WriteString(const QString& name, const QString& value)
{
    return guarded([&] { writableKey().SetValues(name, value); });
}

IniStatus TXMLIni::ReadString(const QString& name, const QString& defaultValue, QString& value) const
{
    // Set before anything can fail, so the caller has the default even when no key is open and the
    // status is a failure.
    value = defaultValue;
    return guarded([&] {
        const QString text = readableKey().GetValues(name);
        // An attribute that is present but empty counts as missing and yields the default.
        if (!text.isEmpty())
            value = text;
    });
}

IniStatus TXMLIni::WriteInteger(const QString& name, qint32 value)
{
    return guarded([&] { writableKey().SetValues(name, QString::number(value)); });
}

IniStatus TXMLIni::ReadInteger(const QString& name, qint32 defaultValue, qint32& value) const
{
    value = defaultValue;
    // Text that parseInteger cannot turn into a number gives the default, just as a missing value
    // does.
    return guarded([&] { value = parseInteger(writableKey().GetValues(name)).value_or(defaultValue); });
}

IniStatus TXMLIni::WriteBool(const QString& name, bool value)
{
    return guarded([&] { writableKey().SetValues(name, value ? QStringLiteral("True") : QStringLiteral("False")); });
}

IniStatus TXMLIni::ReadBool(const QString& name, bool defaultValue, bool& value) const
{
    value = defaultValue;
    return guarded([&] {
        const QString text = writableKey().GetValues(name);
        // The default covers empty text alone; any other text is settled by TextToBool, even if it
        // is neither of the words WriteBool stores.
        if (!text.isEmpty())
            value = TextToBool(text);
    });
}

IniStatus TXMLIni::ReadRect(const QString& name, const QRect& defaultValue, QRect& value) const
{
    value = defaultValue;
    return guarded([&] {
        const QString text = readableKey().GetValues(name);
        // For a missing value the default itself goes through the text form and back, so both
        // cases take the same parsing path.
        value = ParseRectText(text.isEmpty() ? rectToText(defaultValue) : text, defaultValue);
    });
}

IniStatus TXMLIni::WriteRect(const QString& name, const QRect& value)
{
    return guarded([&] { writableKey().SetValues(name, rectToText(value)); });
}

IniStatus TXMLIni::ReadPoint(const QString& name, const QPoint& defaultValue, QPoint& value) const
{
    value = defaultValue;
    return guarded([&] { value = pointFromText(readableKey().GetValues(name), defaultValue); });
}

IniStatus TXMLIni::WritePoint(const QString& name, const QPoint& value)
{
    return guarded([&] { writableKey().SetValues(name, pointToText(value)); });
}

IniStatus TXMLIni::WriteList(const QString& name, const QString& text, int count)
{
    return guarded([&] {
        // The list is stored as a child node and not as an attribute. readableKey accepts the
        // root, so a list can also be written directly below it.
        TxmlNode& key = readableKey();
        TxmlNode* list = key.FindNode(name);
        if (!list) {
            list = key.Add();
            list->SetName(name);
        }
        // An existing list node is reused and its old items are freed, so a shorter list leaves no
        // remains. Its attributes stay.
        list->Clear();
        // "\r\n" comes first in the pattern so that the pair counts as one break. "a\r\nb\r\n"
        // splits into "a", "b" and an empty end that is dropped; an empty text leaves no lines and
        // so an empty list.
        QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();  // a final line break ends the last line, it starts none
        // A positive count writes the lines up to the one at that position.
        const qsizetype written = count <= 0 ? lines.size() : std::min<qsizetype>(lines.size(), qsizetype{count} + 1);
        // With five lines, a count of 2 gives min(5, 3), so three items are written; 0 or a
        // negative count writes all five. The sum is done in qsizetype, so the largest int does
        // not overflow where that type is 64 bits wide.
        for (qsizetype i = 0; i < written; ++i) {
            TxmlNode* item = list->Add();
            item->SetName(QStringLiteral("Item"));
            // Stored as the decoded text it is: the line must not be decoded
            // a second time when it is read.
            item->Prepare();
            item->SetValue(TrimControls(lines[i]));
        }
    });
}

IniStatus TXMLIni::ReadList(const QString& name, QString& text) const
{
    text.clear();
    return guarded([&] {
        const TxmlNode* list = readableKey().FindNode(name);
        // A missing list is no error: the text stays empty and the status is success.
        if (!list)
            return;
        QString joined;
        // Each child adds its value and a line break whatever its name, so the items are not
        // filtered by "Item".
        for (const auto& item : list->Nodes())
            joined += item->Value() + QStringLiteral("\r\n");
        text = TrimControls(joined);
    });
}

IniStatus TXMLIni::ReadOrdValue(const QString& name, const QString& names, quint32 defaultValue, quint32& value) const
{
    value = defaultValue;
    // Names and default are passed on to the node, which does the mapping; the assignment above
    // matters when no key is open and this call is never reached.
    return guarded([&] { value = readableKey().GetOrdValue(name, names, defaultValue); });
}

IniStatus TXMLIni::WriteOrdValues(const QString& name, const QString& names, quint32 value)
{
    return guarded([&] { writableKey().SetOrdValue(name, names, value); });
}

}  // namespace foundation
