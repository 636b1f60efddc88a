/*
 * Binds command keys to properties of an options object through Qt's meta-object system.
 * ProcessCommandLine hands the key names to TCmdParser, keeps the resulting entries in FParams,
 * then runs Start, SetKey for each entry and Commit in that order; an exception on the way skips
 * the rest, Commit included. FList owns the records and FCategories the categories, while the
 * category lists and FSortedCategories hold plain pointers to them, so additions and removals have
 * to keep both sides in step.
 */
#include "options/cmdline/command_keys.h"

#include "foundation/strings/word_utils.h"
#include "options/cmdline/cmd_parser.h"
#include "options/cmdline/command_key_errors.h"
#include "options/cmdline/key_value.h"
#include "options/property_text.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaProperty>

#include <algorithm>

namespace options {

// The first "=" ends the name, so "log=a=b" splits into "log" and "a=b"; an entry without "=" is
// all name, since left(-1) returns the whole string.
QString EntryName(const QString& entry)
{
    return entry.left(entry.indexOf(u'='));
}

QString EntryText(const QString& entry)
{
    const qsizetype eq = entry.indexOf(u'=');
    return eq < 0 ? QString() : entry.mid(eq + 1);
}

TCommandKeys::TCommandKeys(QObject* owner) : FOwner(owner) {}

TCommandKeys::~TCommandKeys() = default;

QString TCommandKeys::GetUsage(const QString& args) const
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return u' ' + program + u' ' + args;
}

QObject* TCommandKeys::GetKeyOwner(const QString& longName) const
{
    return FollowObjectPath(FOwner, longName);
}

// Returns the last object reached: for "Font.Size" it enters Font and stops at Size if that is no
// object property. An unknown part or a null object ends the walk the same way, without an error.
// The start object must not be null, and the parts have to match the property names in letter
// case.
QObject* TCommandKeys::FollowObjectPath(QObject* start, const QString& path)
{
    QObject* owner = start;
    for (const QString& part : path.split(u'.')) {
        const QMetaObject* mo = owner->metaObject();
        const int index = mo->indexOfProperty(part.toLatin1().constData());
        if (index < 0 || !IsObjectProperty(mo->property(index)))
            break;
        QObject* next = mo->property(index).read(owner).value<QObject*>();
        if (!next)
            break;
        owner = next;
    }
    return owner;
}

PCommandRecord TCommandKeys::Add(const QString& longName, const QString& shortName, const QString& description,
                                 const QString& category, std::unique_ptr<TPropertyFormat> format,
                                 const foundation::TxmlNode* userData)
{
    auto record = std::make_unique<TCommandRecord>();
    record->LongName = longName;
    record->ShortName = shortName;
    record->Description = description;
    record->Format = std::move(format);
    record->UserData = userData;
    record->Category = GetCategory(category);
    // The category gets the raw pointer before the move empties record. The pointer stays valid as
    // FList grows, because only the owning pointers move.
    record->Category->FList.append(record.get());
    FList.push_back(std::move(record));
    return FList.back().get();
}

void TCommandKeys::RemoveCommand(PCommandRecord cmd)
{
    const auto it = std::find_if(FList.begin(), FList.end(), [cmd](const auto& r) { return r.get() == cmd; });
    if (it == FList.end())
        return;
    // Unlinked before the erase, which destroys the record and would leave the category with a
    // dangling pointer.
    if (cmd->Category)
        cmd->Category->FList.removeOne(cmd);
    FList.erase(it);
}

PCommandRecord TCommandKeys::FindCommand(const QString& key) const
{
    for (const auto& record : FList) {
        if (foundation::IsSameText(record->LongName, key) || foundation::IsSameText(record->ShortName, key))
            return record.get();
    }
    return nullptr;
}

// Finds the first of several entries with one name, although ProcessCommandLine applies them all
// in order. A switch is asked for with its dash, as in "-fo".
int TCommandKeys::EntryIndex(const QString& name) const
{
    for (int i = 0; i < FParams.size(); ++i) {
        if (EntryName(FParams.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TCommandKeys::EntryValue(const QString& name) const
{
    const int index = EntryIndex(name);
    return index < 0 ? QString() : EntryText(FParams.at(index));
}

bool TCommandKeys::KeyExists(const QString& shortName, const QString& longName) const
{
    return EntryIndex(shortName) >= 0 || (!longName.isEmpty() && EntryIndex(longName) >= 0);
}

TCommandKeyCategory* TCommandKeys::GetCategory(const QString& caption)
{
    for (const auto& category : FCategories) {
        if (category->FName.compare(caption, Qt::CaseInsensitive) == 0)
            return category.get();
    }
    FCategories.push_back(std::make_unique<TCommandKeyCategory>(caption));
    // An existing sorted view has to grow too, or CategoryCount would exceed what GetCategories
    // can reach. The new category stays last until the next SortCategories.
    if (!FSortedCategories.empty())
        FSortedCategories.push_back(FCategories.back().get());
    return FCategories.back().get();
}

void TCommandKeys::AddExample(const QString& category, const QString& example, int customData)
{
    GetCategory(category)->FExamples.append({example, customData});
}

TCommandKeyCategory* TCommandKeys::GetCategories(int index) const
{
    if (!FSortedCategories.empty())
        return FSortedCategories.at(std::size_t(index));
    return FCategories.at(std::size_t(index)).get();
}

void TCommandKeys::SortCategories()
{
    FSortedCategories.clear();
    for (const auto& category : FCategories)
        FSortedCategories.push_back(category.get());
    // Stable, so categories with equal FIndex keep the order they were made in.
    std::stable_sort(FSortedCategories.begin(), FSortedCategories.end(),
                     [](const TCommandKeyCategory* a, const TCommandKeyCategory* b) { return a->FIndex < b->FIndex; });
}

QString TCommandKeys::ExpandValue(const QString& value)
{
    if (!value.contains(u'\\'))
        return value;
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\\' && i + 1 < value.size()) {
            // Consuming both characters keeps the second backslash from starting another escape:
            // C:\\new becomes C:\new, with no line feed. Other pairs such as \t and a final
            // backslash stay unchanged.
            if (value.at(i + 1) == u'\\') {
                result += u'\\';
                ++i;
                continue;
            }
            if (value.at(i + 1) == u'n') {
                result += u'\n';
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

QStringList TCommandKeys::ParserKeys() const
{
    QStringList keys;
    for (const auto& record : FList) {
        const QString& name = record->ShortName;
        qsizetype end = 0;
        while (end < name.size() && name.at(end) != u' ' && name.at(end) != u'<')
            ++end;
        const QString word = name.left(end);
        keys.append(word);
        if (word.startsWith(u'-')) {
            // Without these names the parser would read "-fo:off" as the key "fo" with the glued
            // value ":off".
            keys.append(word + QStringLiteral(":off"));
            keys.append(word + QStringLiteral(":on"));
        }
    }
    AddSpecialKeys(keys);
    return keys;
}

void TCommandKeys::Clear()
{
    FParams.clear();
}

bool TCommandKeys::ProcessCommandLine(const QStringList& args)
{
    Clear();
    TCmdParser parser(ParserKeys(), args);
    parser.Execute();
    FParams = parser.FParams;
    UnknowParams = parser.UnknowParams;
    // Taken before Start, so entries that Start adds do not affect the result.
    const bool result = !FParams.isEmpty();
    Start();
    // Counted after Start, so its entries are applied too; entries that SetKey appends during the
    // loop are not.
    const int count = int(FParams.size());
    for (int i = 0; i < count; ++i) {
        ParamNumber = i;
        const QString entry = FParams.at(i);
        SetKey(EntryName(entry), EntryText(entry));
    }
    Commit();
    return result;
}

void TCommandKeys::SetKey(const QString& name, const QString& value)
{
    if (name.isEmpty() || !FOwner)
        return;
    if (name.compare(u"-nogui", Qt::CaseInsensitive) == 0) {
        FOwner->setProperty("NoGUI", true);
        return;
    }
    // A positional such as "%1" is looked up like any other name and throws unless a record
    // carries it.
    const TCommandRecord* record = nullptr;
    for (const auto& r : FList) {
        if (name.compare(r->LongName, Qt::CaseInsensitive) == 0 ||
            name.compare(r->ShortName, Qt::CaseInsensitive) == 0 ||
            name.compare(r->ShortName + QStringLiteral(":off"), Qt::CaseInsensitive) == 0 ||
            name.compare(r->ShortName + QStringLiteral(":on"), Qt::CaseInsensitive) == 0) {
            record = r.get();
            break;
        }
    }
    if (!record)
        throw EInvalidCommandKey(name);
    QObject* owner = record->LongName.contains(u'.') ? GetKeyOwner(record->LongName) : FOwner;
    if (!owner)
        return;
    const QString propertyName = record->LongName.mid(record->LongName.lastIndexOf(u'.') + 1);
    const QMetaObject* mo = owner->metaObject();
    // The loop accepts any letter case, which indexOfProperty would not. When no property matches,
    // the call ends without an error.
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty property = mo->property(i);
        if (propertyName.compare(QLatin1StringView(property.name()), Qt::CaseInsensitive) == 0) {
            SetKeyValue(*owner, property, *record, name, value);
            return;
        }
    }
}

}  // namespace options
