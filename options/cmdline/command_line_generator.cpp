/*
 * Turns the current values of an options object back into text by walking the key table and
 * reading each key's property through Qt's meta-object system. Build resolves a record to its
 * owner object and property, drops hidden keys and unchanged numbers and switches, and passes key
 * and value text to an IConverterGenerator. GenerateCommandLine writes the positional arguments,
 * then lets Build fill a TConverterCommandLineGenerator and appends its FCmd. GenerateDescription
 * walks the same table in a loop of its own and makes an HTML list, where values equal to their
 * default are listed too.
 */
#include "options/cmdline/command_line_generator.h"

#include "foundation/language/gettext_instance.h"
#include "options/cmdline/command_text.h"
#include "options/cmdline/variant_kind.h"
#include "options/properties_class.h"

#include <QMetaEnum>
#include <QMetaProperty>

#include <optional>
#include <stdexcept>

namespace options {

using foundation::translated;

namespace {

// The last part of a dotted path: "format.Quality" gives "Quality". Without a dot lastIndexOf is
// -1, so mid(0) returns the whole name.
QString propertyName(const QString& longName)
{
    return longName.mid(longName.lastIndexOf(u'.') + 1);
}

// A null owner gives none, so callers can pass on the result of a failed lookup unchecked. Qt
// matches the name case-sensitively.
std::optional<QMetaProperty> findProperty(const QObject* owner, const QString& name)
{
    if (!owner)
        return std::nullopt;
    const int index = owner->metaObject()->indexOfProperty(name.toLatin1().constData());
    if (index < 0)
        return std::nullopt;
    return owner->metaObject()->property(index);
}

// The value of a dotted property path from root, following object
// properties; none when the path leads nowhere.
std::optional<QVariant> valueAt(const QObject* root, const QString& longName)
{
    const QStringList parts = longName.split(u'.');
    const QObject* owner = root;
    // Steps through the parts before the last; one that is missing or holds no object makes owner
    // null, which ends the loop and lets findProperty below return none.
    for (qsizetype i = 0; owner && i + 1 < parts.size(); ++i) {
        const auto property = findProperty(owner, parts.at(i));
        owner = property ? property->read(owner).value<QObject*>() : nullptr;
    }
    const auto property = findProperty(owner, parts.last());
    if (!property || !property->isReadable())
        return std::nullopt;
    return property->read(owner);
}

// Whether value is a default the line need not carry.
bool isDefault(const QVariant& value, const std::optional<QVariant>& declared)
{
    // The texts are compared as well, so that a value and a default of different types still match
    // when they read the same.
    if (declared)
        return value == *declared || value.toString() == declared->toString();
    return value.toDouble() == 0;
}

// The name under which the aliases know value, trying the value itself, its
// number and its enumeration name.
QString aliasName(const TPropertyFormat& format, const QVariant& value, const QMetaProperty& property)
{
    QString name = format.GetName(value, true);
    if (name.isEmpty() && property.isEnumType()) {
        const int number = value.toInt();
        name = format.GetName(number, true);
        if (name.isEmpty())
            name = format.GetName(QString::fromLatin1(property.enumerator().valueToKey(number)), true);
    }
    return name;
}

// The names of the members of a set, ascending.
QStringList setMembers(const QMetaProperty& property, const QVariant& value)
{
    const QMetaEnum meta = property.enumerator();
    const int bits = value.toInt();
    QStringList members;
    // A member made of several bits counts when all of them are set: with A=1, B=2 and AB=3, the
    // value 3 lists all three. A zero member is left out, since the mask test would hold for it
    // whatever the value.
    for (int i = 0; i < meta.keyCount(); ++i) {
        const int member = meta.value(i);
        if (member != 0 && (bits & member) == member)
            members.append(QString::fromLatin1(meta.key(i)));
    }
    return members;
}

// The members of a set, each as its alias's long name when the key has
// aliases.
QString setText(const QMetaProperty& property, const QVariant& value, const TPropertyFormat* format)
{
    QStringList members = setMembers(property, value);
    if (format)
        for (QString& member : members)
            member = format->GetName(member, true);
    // An empty set gives "[]", not an empty text, so Build still writes the key for it.
    return u'[' + members.join(u',') + u']';
}

QString enumText(const QMetaProperty& property, const QVariant& value)
{
    if (!property.isEnumType())
        return value.toString();
    // valueToKey returns null for a number the enumeration lacks; the text is then empty and Build
    // leaves the key out.
    return QString::fromLatin1(property.enumerator().valueToKey(value.toInt()));
}

}  // namespace

void TConverterCommandLineGenerator::Add(const TCommandRecord*, const QString& Key, const QString& Value)
{
    FCmd += quoteCommandArgument(Key);
    // An empty value adds no argument, so a switch stands alone; key "-t" with value "a b" becomes
    // -t 'a b' and a blank.
    if (!Value.isEmpty())
        FCmd += u' ' + quoteCommandArgument(Value);
    FCmd += u' ';
}

void Build(const TConverterCommandKeys& Keys, IConverterGenerator& Generator, const QObject* Defaults)
{
    const TCustomProperties* options = Keys.GetProperties();
    for (int i = 0; i < Keys.CommandCount(); ++i) {
        const TCommandRecord& cmd = *Keys.GetCommands(i);
        const QString name = propertyName(cmd.LongName);
        QObject* owner = Keys.GetKeyOwner(cmd.LongName);
        const auto property = findProperty(owner, name);
        if (!property || !Keys.IsKeyInCommandLine(name) || (options && !options->IsCmdKeyVisible(cmd.LongName)))
            continue;
        if (!property->isReadable())
            continue;
        const QVariant value = property->read(owner);
        const std::optional<QVariant> declared = valueAt(Defaults, cmd.LongName);

        QString key;
        QString text;
        // A short name without "-" takes a value and gets its "-" here; one that has it is a
        // switch and keeps its spelling.
        if (!cmd.ShortName.startsWith(u'-')) {
            key = u'-' + cmd.ShortName;
            // The default test covers plain numbers and booleans here; enumerations, sets and
            // texts go on to be written.
            if (!property->isEnumType() && IsNumberOrBool(value) && isDefault(value, declared))
                continue;
            if (property->isFlagType()) {
                text = setText(*property, value, hasAliases(cmd) ? cmd.Format.get() : nullptr);
            } else if (hasAliases(cmd)) {
                try {
                    text = aliasName(*cmd.Format, value, *property);
                } catch (const std::exception&) {
                    throw std::runtime_error(
                        ("Can not process property " + cmd.LongName + " for value " + value.toString()).toStdString());
                }
            } else {
                text = enumText(*property, value);
            }
            if (text.isEmpty())
                continue;
        } else {
            // Switches are compared as whole numbers, so true is 1. With a declared default of
            // true, false becomes "-x:off"; without a declared default 0 counts as unchanged, and
            // ":off" is not written.
            const QVariant ordinal = property->isEnumType() ? QVariant(value.toInt()) : QVariant(value.toLongLong());
            if (isDefault(ordinal, declared ? std::optional<QVariant>(QVariant(declared->toLongLong())) : std::nullopt))
                continue;
            key = cmd.ShortName;
            if (ordinal.toLongLong() == 0)
                key += QStringLiteral(":off");
        }
        Generator.Add(&cmd, key.trimmed(), text.trimmed());
    }
}

QString GenerateCommandLine(const TConverterCommandKeys& Keys, const QObject* Defaults, const QStringList& Sources)
{
    // Must outlive the Build call: Defaults is then a plain pointer to the object that fresh owns.
    std::unique_ptr<TCustomProperties> fresh;
    if (!Defaults && PropertiesClass()) {
        fresh = PropertiesClass()(nullptr);
        Defaults = fresh.get();
    }
    QString result;
    // Sources come first: the bare arguments before the first key are the
    // sources, the last of two or more the destination.
    for (const QString& source : Sources)
        result += quoteCommandArgument(source) + u' ';
    const TCustomProperties* options = Keys.GetProperties();
    if (options && !options->Destination().isEmpty())
        result += quoteCommandArgument(options->Destination()) + u' ';
    TConverterCommandLineGenerator generator;
    Build(Keys, generator, Defaults);
    result += generator.FCmd;
    return result.trimmed();
}

QString GenerateDescription(const TConverterCommandKeys& Keys, TCustomProperties& Properties)
{
    QString result = QStringLiteral("<UL>");
    if (!Properties.Destination().isEmpty())
        result += QStringLiteral("<li>") + translated(QStringLiteral("Destination")) + QStringLiteral(": ") +
                  Properties.Destination() + QStringLiteral("</li>");
    for (int i = 0; i < Keys.CommandCount(); ++i) {
        const TCommandRecord& cmd = *Keys.GetCommands(i);
        const QString name = propertyName(cmd.LongName);
        QObject* owner = Keys.GetKeyOwner(cmd.LongName);
        const auto property = findProperty(owner, name);
        if (!property || !Keys.ShowInDescription(owner, &cmd) || !Properties.ShowDescription(name))
            continue;
        if (!property->isReadable())
            continue;
        const QVariant value = property->read(owner);
        QString text;
        if (!cmd.ShortName.startsWith(u'-')) {
            if (property->isFlagType()) {
                QStringList members = setMembers(*property, value);
                for (QString& member : members) {
                    // GetName is asked with false here and with true for the command line, so the
                    // list shows the other form of the alias, translated. A member without an
                    // alias falls back to FormatKeyValue.
                    const QString alias = hasAliases(cmd) ? cmd.Format->GetName(member, false) : QString();
                    member = alias.isEmpty() ? Keys.FormatKeyValue(member, &cmd) : translated(alias);
                }
                text = u'[' + members.join(u',') + u']';
            } else if (hasAliases(cmd)) {
                text = translated(cmd.Format->GetName(value, false));
            } else {
                text = Keys.FormatKeyValue(value, &cmd);
            }
        } else {
            // A switch that is off is listed too, as "No".
            text = translated(value.toLongLong() != 0 ? QStringLiteral("Yes") : QStringLiteral("No"));
        }
        if (text.isEmpty())
            continue;
        const QString caption = Keys.GetKeyCaption(&cmd) + QStringLiteral(": ");
        result += QStringLiteral("<li>") + caption + text + QStringLiteral("</li>");
    }
    return result.trimmed() + QStringLiteral("</UL>");
}

}  // namespace options
