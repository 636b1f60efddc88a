/*
 * Turns the scheme's XML elements into a table of command-line keys and later answers questions
 * about how those keys are shown. Construction makes the options object, adds the convert-type
 * key, works out the source filter and reads the command element last, so the scheme's entries
 * meet keys that are already in the table. For a key it adds, readKey leaves a pointer to the
 * description element in the record. The display methods read that element back and use the base
 * class when it is absent or lacks their attribute.
 */
#include "options/cmdline/xml_command_keys.h"

#include "foundation/format/html_encode.h"
#include "foundation/language/gettext_instance.h"
#include "options/cmdline/key_value_format.h"
#include "options/cmdline/xml_property_format.h"
#include "options/properties_class.h"

#include <stdexcept>

namespace options {

namespace {

using foundation::TxmlNode;

// Null for a record without a description element, so callers test it before use.
const TxmlNode* description(const TCommandRecord* cmd)
{
    return cmd->UserData;
}

// Lets scheme text carry markup without XML escapes: {b}name{/b} comes out with angle brackets in
// place of the braces.
QString bracesToTags(const QString& text)
{
    QString result = text.trimmed();
    result.replace(u'{', u'<');
    result.replace(u'}', u'>');
    return result;
}

void addConverterAliases(const TxmlNode& parent, TPropertyFormat& format)
{
    for (const auto& child : parent.Nodes()) {
        // The word nocmd may stand anywhere in the options, and it skips the element with its
        // whole subtree. An element with an empty value adds no alias, yet its children are still
        // visited.
        if (!child->IsName(QStringLiteral("convert")) ||
            child->GetValues(QStringLiteral("options")).contains(u"nocmd", Qt::CaseInsensitive))
            continue;
        const QString value = child->GetValues(QStringLiteral("value"));
        if (!value.isEmpty()) {
            const TxmlNode* wizard = child->FindNode(QStringLiteral("wizard"));
            format.Add(value, value, value, wizard ? wizard->GetValues(QStringLiteral("caption")) : QString());
        }
        addConverterAliases(*child, format);
    }
}

}  // namespace

TCommandKeysClass& CommandKeysClass()
{
    // Handed out by reference, so an assignment to it changes the class of tables made afterwards.
    static TCommandKeysClass keysClass = [](const TxmlNode* cmdXML, const TxmlNode* convNode,
                                            const TxmlNode* filterNode) -> std::unique_ptr<TConverterCommandKeys> {
        return std::make_unique<TXMLCommandKeys>(cmdXML, convNode, filterNode);
    };
    return keysClass;
}

QString SchemeFilterText(const TxmlNode& filter)
{
    QString all;
    QString primary;
    for (const auto& item : filter.Nodes()) {
        if (!item->IsName(QStringLiteral("item")))
            continue;
        const QString ext = item->GetValues(QStringLiteral("ext")) + u';';
        all += ext;
        if (item->GetValueBool(QStringLiteral("primary")))
            primary += ext;
    }
    // Primary extensions doc and rtf collect as "doc;rtf;" and lose the last semicolon. With no
    // items the text is empty, and left(-1) of an empty string is still empty.
    const QString result = primary.isEmpty() ? all : primary;
    return result.left(result.size() - 1);
}

std::unique_ptr<TCustomProperties> TXMLCommandKeys::CreateProperties()
{
    std::unique_ptr<TCustomProperties> options = CreatePropertiesCmd();
    if (!options)
        throw std::runtime_error("PropertiesClass not defined");
    return options;
}

TXMLCommandKeys::TXMLCommandKeys(const TxmlNode* cmdXML, const TxmlNode* convNode, const TxmlNode* filterNode)
    : TXMLCommandKeys(CreateProperties(), cmdXML, convNode, filterNode)
{
}

// The base class is initialised before the members, so it takes the raw pointer while the
// parameter still owns the object; the move into m_options comes after.
TXMLCommandKeys::TXMLCommandKeys(std::unique_ptr<TCustomProperties> options, const TxmlNode* cmdXML,
                                 const TxmlNode* convNode, const TxmlNode* filterNode)
    : TConverterCommandKeys(options.get()), m_options(std::move(options)), FCmdXML(cmdXML)
{
    if (convNode)
        addConvertTypeKey(*convNode);
    if (filterNode)
        FFilter = SchemeFilterText(*filterNode);
    if (cmdXML) {
        AcceptRelativePaths = cmdXML->GetValueBool(QStringLiteral("relative_paths"));
        readCmd(*cmdXML);
    }
}

// The options object, a member, goes before the table that points at it.
TXMLCommandKeys::~TXMLCommandKeys() = default;

void TXMLCommandKeys::addConvertTypeKey(const TxmlNode& converters)
{
    auto format = std::make_unique<TConverterPropertyFormat>();
    addConverterAliases(converters, *format);
    Add(QStringLiteral("ConvertTypeCmd"), QStringLiteral("c"), QStringLiteral("Convert to"),
        QStringLiteral("Conversion"), std::move(format));
    // The command element is read later, so a category of this name there can replace the index.
    GetCategory(QStringLiteral("Conversion"))->FIndex = 400;
}

void TXMLCommandKeys::readCmd(const TxmlNode& cmd)
{
    // The attribute must be exactly this word, in any case; unlike nocmd, it is not found inside a
    // longer text.
    NoDestination = cmd.GetValues(QStringLiteral("options")).compare(u"no_destination", Qt::CaseInsensitive) == 0;
    for (const auto& child : cmd.Nodes()) {
        if (child->IsName(QStringLiteral("example"))) {
            AddExample(QString(), bracesToTags(child->Value()), 0);
        } else if (child->IsName(QStringLiteral("key"))) {
            readKey(*child, QString());
        } else if (child->IsName(QStringLiteral("category"))) {
            const QString caption = child->GetValues(QStringLiteral("name"));
            if (child->ValueExists(QStringLiteral("index")))
                GetCategory(caption)->FIndex = child->GetValueInt(QStringLiteral("index"));
            for (const auto& item : child->Nodes()) {
                if (item->IsName(QStringLiteral("key")))
                    readKey(*item, caption);
                else if (item->IsName(QStringLiteral("example")))
                    AddExample(caption, bracesToTags(item->Value()), 0);
            }
        }
    }
}

// The first definition of a name wins: a later key of that name is dropped, or, if marked ignore,
// removes the entry. To redefine a converter's key the scheme lists it with ignore first and then
// again with its new contents.
void TXMLCommandKeys::readKey(const TxmlNode& key, const QString& category)
{
    const bool ignore = key.GetValues(QStringLiteral("options")).compare(u"ignore", Qt::CaseInsensitive) == 0;
    if (TCommandRecord* existing = FindCommand(key.GetValues(QStringLiteral("name")))) {
        if (ignore)
            RemoveCommand(existing);
        return;
    }
    if (ignore)
        return;
    const QString property = key.GetValues(QStringLiteral("property"));
    // Stays null for a key without subkeys; the first subkey creates it.
    std::unique_ptr<TXMLPropertyFormat> format;
    for (const auto& sub : key.Nodes()) {
        if (!sub->IsName(QStringLiteral("subkey")))
            continue;
        if (!format)
            format = std::make_unique<TXMLPropertyFormat>(*this, property, key.GetValues(QStringLiteral("source")));
        const QString name = sub->GetValues(QStringLiteral("name"));
        QString shortName = name;
        // Parentheses mark the short form: "(p)ortrait" gives short name p and long name portrait.
        // Without them both names are the full text, and without a closing one the short name runs
        // to the end.
        if (const qsizetype open = name.indexOf(u'('); open >= 0) {
            const qsizetype close = name.indexOf(u')', open);
            shortName = name.mid(open + 1, close < 0 ? -1 : close - open - 1);
        }
        QString longName = name;
        longName.remove(u'(');
        longName.remove(u')');
        QString value = sub->GetValues(QStringLiteral("value"));
        // For an enumeration property the short name must then be a member name, or the format
        // leaves the alias out.
        if (value.isEmpty())
            value = shortName;
        format->Add(value, longName, shortName, sub->GetValues(QStringLiteral("desc")));
    }
    TCommandRecord* record = Add(property, key.GetValues(QStringLiteral("name")),
                                 foundation::escapeMarkup(key.GetValues(QStringLiteral("desc"))), category,
                                 std::move(format), key.FindNode(QStringLiteral("description")));
    // The scheme writes a line break as two characters, a backslash and n, not as a real newline.
    if (const TxmlNode* comment = key.FindNode(QStringLiteral("comment")))
        record->Comment =
            comment->GetValues(QStringLiteral("value")).replace(QStringLiteral("\\n"), QStringLiteral("<br>"));
}

bool TXMLCommandKeys::IsHelpCommandVisible(const TCommandRecord* cmd) const
{
    const TxmlNode* node = description(cmd);
    if (node && node->ValueExists(QStringLiteral("help")))
        return node->GetValueBool(QStringLiteral("help"));
    return TConverterCommandKeys::IsHelpCommandVisible(cmd);
}

bool TXMLCommandKeys::ShowInDescription(QObject* owner, const TCommandRecord* cmd) const
{
    const TxmlNode* node = description(cmd);
    if (!node || !node->ValueExists(QStringLiteral("visible")))
        return TConverterCommandKeys::ShowInDescription(owner, cmd);
    const QString visible = node->GetValues(QStringLiteral("visible"));
    // Text other than "false" is taken as the name of a property of owner. A name that owner lacks
    // reads as an invalid variant, which converts to false and hides the key.
    if (visible.compare(u"false", Qt::CaseInsensitive) == 0 || !owner)
        return false;
    return owner->property(visible.toLatin1().constData()).toBool();
}

QString TXMLCommandKeys::GetKeyCaption(const TCommandRecord* cmd) const
{
    const TxmlNode* node = description(cmd);
    // Translation comes before encoding, so the catalogue is searched for the caption as the
    // scheme spells it.
    if (node && node->ValueExists(QStringLiteral("caption")))
        return foundation::HTMLEncode(foundation::DefaultInstance().gettext(node->GetValues(QStringLiteral("caption"))),
                                      true);
    return TConverterCommandKeys::GetKeyCaption(cmd);
}

QString TXMLCommandKeys::FormatKeyValue(const QVariant& value, const TCommandRecord* cmd) const
{
    const TxmlNode* node = description(cmd);
    if (node && node->ValueExists(QStringLiteral("value_format")))
        return FormatOneValue(node->GetValues(QStringLiteral("value_format")), value);
    return TConverterCommandKeys::FormatKeyValue(value, cmd);
}

}  // namespace options
