// Attribute values of a node as text, integers, Booleans, enumerations and sets.

#include "foundation/strings/word_utils.h"
#include "foundation/xml/xml_node.h"
#include "foundation/xml/xml_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace foundation {

QString TxmlNode::GetValues(const QString& name) const
{
    const TStrAttrHash* attr = Attr();
    // A node without attributes reads as empty text; ValueExists tells a missing value from an
    // empty one.
    return attr ? attr->Get(name) : QString();
}

void TxmlNode::SetValues(const QString& name, const QString& value)
{
    AttrStore().Put(name, value);
}

bool TxmlNode::ValueExists(const QString& name) const
{
    return m_attr && m_attr->GetAttr(name);
}

qint32 TxmlNode::GetValueInt(const QString& name) const
{
    // Text that is no integer gives 0, the same as a stored 0.
    return parseInteger(GetValues(name)).value_or(0);
}

void TxmlNode::SetValueInt(const QString& name, qint32 value)
{
    SetValues(name, QString::number(value));
}

bool TxmlNode::GetValueBool(const QString& name) const
{
    const QString text = GetValues(name);
    // A number is tried first, so "2" is true and "0" is false. Other text is true only when it
    // matches "True".
    if (const std::optional<qint32> number = parseInteger(text))
        return *number != 0;
    return IsSameText(text, QStringLiteral("True"));
}

void TxmlNode::SetValueBool(const QString& name, bool value)
{
    SetValues(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// The names of a names list: separated by "," or ";", empty ones skipped; a
// blank after a separator belongs to the next name.
static QStringList enumNames(const QString& names)
{
    // Skipped empty names take no position: in "A,,B" the name B has position 1.
    return names.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts);
}

// Reads a set as bits, one per position in names. With names "Read,Write,Run" the text
// "[Read,Run]" gives 1 + 4 = 5. Unknown words are ignored, and the default is used only for empty
// text, so "[]" gives 0.
quint64 TxmlNode::GetEnumValue(const QString& name, const QString& names, quint64 defaultValue) const
{
    QString text = GetValues(name);
    if (text.isEmpty())
        return defaultValue;
    if (text.startsWith(QLatin1Char('(')) || text.startsWith(QLatin1Char('[')) || text.startsWith(QLatin1Char('{')))
        text.remove(0, 1);
    if (text.endsWith(QLatin1Char(')')) || text.endsWith(QLatin1Char(']')) || text.endsWith(QLatin1Char('}')))
        text.chop(1);
    const QStringList list = enumNames(names);
    quint64 value = 0;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("[ ,;]")), Qt::SkipEmptyParts)) {
        // The limit of 64 keeps the shift within the width of quint64, and the break lets the
        // first of two equal names win.
        for (int i = 0; i < list.size() && i < 64; ++i) {
            if (sameText(list[i], word)) {
                value |= quint64{1} << i;
                break;
            }
        }
    }
    return value;
}

// The reverse of GetEnumValue: 5 with "Read,Write,Run" writes "[Read,Run]", and 0 writes "[]",
// which later reads as 0 instead of the default. Bits without a name are dropped.
void TxmlNode::SetEnumValue(const QString& name, const QString& names, quint64 value)
{
    const QStringList list = enumNames(names);
    QStringList set;
    for (int i = 0; i < list.size() && i < 64; ++i) {
        if (value & (quint64{1} << i))
            set << list[i];
    }
    SetValues(name, QLatin1Char('[') + set.join(QLatin1Char(',')) + QLatin1Char(']'));
}

// Compares the whole text with each name, without removing brackets or splitting. "Right" in
// "Left,Right,Top" gives 1; text that matches no name gives the default.
quint32 TxmlNode::GetOrdValue(const QString& name, const QString& names, quint32 defaultValue) const
{
    const QString text = GetValues(name);
    const QStringList list = enumNames(names);
    for (int i = 0; i < list.size(); ++i) {
        if (sameText(list[i], text))
            return static_cast<quint32>(i);
    }
    return defaultValue;
}

void TxmlNode::SetOrdValue(const QString& name, const QString& names, quint32 position)
{
    const QStringList list = enumNames(names);
    // A position past the last name stores empty text, so position 3 of three names writes no
    // name.
    SetValues(name, position < static_cast<quint32>(list.size()) ? list[static_cast<int>(position)] : QString());
}

// Joins the attributes with blanks in the form they have in a tag, such as Name="a" Id="3". Values
// are escaped; names are written as stored.
QString TxmlNode::AttrText() const
{
    const TStrAttrHash* attr = Attr();
    if (!attr)
        return {};
    QStringList pairs;
    for (const TAttrRec& rec : *attr)
        pairs << rec.Name + QLatin1String("=\"") + XMLEscape(rec.Value) + QLatin1Char('"');
    return pairs.join(QLatin1Char(' '));
}

}  // namespace foundation
