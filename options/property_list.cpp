/*
 * Turns Qt's property data into lists of what to save, then writes, reads and copies objects by
 * those lists. BuildPropertyList makes the cached list of an options object, while
 * ListPersistentProperties builds a fresh one for any other group and recurses through
 * nestedListFor. The write, read and copy functions look each entry up again by name in the object
 * at hand. The cache is shared by the whole process and takes no lock, so lists must be built on
 * one thread.
 */
#include "options/property_list.h"

#include "options/custom_properties.h"
#include "options/property_text.h"

#include <QHash>
#include <QMetaObject>
#include <QMetaProperty>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace options {

namespace {

// Names marked with the class information "CmdIgnore" anywhere in the
// object's class chain: they are reached by command keys but never saved.
QSet<QString> cmdIgnored(const QMetaObject* mo)
{
    QSet<QString> names;
    for (; mo; mo = mo->superClass()) {
        // Starting at the class's own offset leaves inherited entries to the outer loop, so a
        // subclass's CmdIgnore adds to its ancestors' names instead of replacing them.
        for (int i = mo->classInfoOffset(); i < mo->classInfoCount(); ++i) {
            const QMetaClassInfo info = mo->classInfo(i);
            if (qstrcmp(info.name(), "CmdIgnore") != 0)
                continue;
            for (const QString& n : QString::fromLatin1(info.value()).split(u';', Qt::SkipEmptyParts))
                names.insert(n.trimmed().toLower());
        }
    }
    return names;
}

// Gives lower-case names to match the lower-cased property names; "converttype;" yields one name,
// as the empty part after the semicolon is skipped.
QSet<QString> ignoreSet(const QString& ignoreProps)
{
    QSet<QString> names;
    for (const QString& n : ignoreProps.split(u';', Qt::SkipEmptyParts))
        names.insert(n.trimmed().toLower());
    return names;
}

// Every property of the class chain below QObject: the class's own first,
// then each ancestor's, each in declaration order.
QList<QMetaProperty> walk(const QMetaObject* mo)
{
    QList<QMetaProperty> props;
    // Stopping at QObject keeps its objectName out of the lists.
    for (; mo && mo != &QObject::staticMetaObject; mo = mo->superClass()) {
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
            props.append(mo->property(i));
    }
    return props;
}

bool isOptionsObject(const QObject* o)
{
    return qobject_cast<const TCustomProperties*>(o) != nullptr;
}

// Follows the runtime class of the object the property holds now. An options object gets no list
// here because it saves and loads itself, which also ends the recursion.
std::shared_ptr<const TPropertyList> nestedListFor(const QObject& owner, const QMetaProperty& p)
{
    const QObject* value = p.read(&owner).value<QObject*>();
    if (!value || isOptionsObject(value))
        return nullptr;
    return ListPersistentProperties(*value);
}

QString cacheKey(const TCustomProperties& options, const QSet<QString>& ignored)
{
    QStringList names(ignored.begin(), ignored.end());
    // A QSet has no fixed order, so without sorting one set of names could give several keys.
    // Ignoring "b;a" gives the class name, a line break and "a;b".
    std::sort(names.begin(), names.end());
    return QString::fromLatin1(options.metaObject()->className()) + u'\n' + names.join(u';');
}

QHash<QString, std::shared_ptr<const TPropertyList>>& cache()
{
    static QHash<QString, std::shared_ptr<const TPropertyList>> lists;
    return lists;
}

const QString kSubKey = QStringLiteral("\\");

}  // namespace

std::shared_ptr<const TPropertyList> BuildPropertyList(const TCustomProperties& options)
{
    const QSet<QString> ignored = ignoreSet(options.IgnoreProps());
    // Keyed by class and ignore list: two objects of one class that ignore
    // different properties must not share a list.
    const QString key = cacheKey(options, ignored);
    // A missing key yields a null pointer, so a miss falls through to the build.
    if (auto found = cache().value(key))
        return found;

    const QSet<QString> cmdIgnore = cmdIgnored(options.metaObject());
    auto list = std::make_shared<TPropertyList>();
    for (const QMetaProperty& p : walk(options.metaObject())) {
        const QString name = QString::fromLatin1(p.name());
        const QString lower = name.toLower();
        const bool object = IsObjectProperty(p);
        if (lower.startsWith(u"wizard") || lower.startsWith(u"cmd"))
            continue;
        // A read-only plain value could not be loaded back. A read-only object property such as
        // ProcessedFiles stays, since its contents are saved and the pointer is never replaced.
        if (!object && !p.isWritable())
            continue;
        if (cmdIgnore.contains(lower) || ignored.contains(lower))
            continue;
        list->append(TPropertyEntry{p.name(), object ? nestedListFor(options, p) : nullptr});
    }
    cache().insert(key, list);
    return list;
}

// Applies neither the ignore list nor the "wizard" and "cmd" prefix rule of BuildPropertyList.
// Published groups must form a tree, since each nested group is listed in turn.
std::shared_ptr<const TPropertyList> ListPersistentProperties(const QObject& object)
{
    const QSet<QString> cmdIgnore = cmdIgnored(object.metaObject());
    auto list = std::make_shared<TPropertyList>();
    for (const QMetaProperty& p : walk(object.metaObject())) {
        const bool isObject = IsObjectProperty(p);
        if (!isObject && !p.isWritable())
            continue;
        if (cmdIgnore.contains(QString::fromLatin1(p.name()).toLower()))
            continue;
        list->append(TPropertyEntry{p.name(), isObject ? nestedListFor(object, p) : nullptr});
    }
    return list;
}

namespace {

// Finds nothing when the object's class lacks the name, which lets a list made for one class be
// used on another.
std::optional<QMetaProperty> listedProperty(const QObject& object, const TPropertyEntry& entry)
{
    const int index = object.metaObject()->indexOfProperty(entry.name.constData());
    if (index < 0)
        return std::nullopt;
    return object.metaObject()->property(index);
}

// Runs body in the sub-key named after the entry, then returns to the key
// that was current, whether or not the sub-key could be opened.
template <typename Body>
void inSubKey(foundation::IXMLIni& ini, const TPropertyEntry& entry, bool create, Body body)
{
    foundation::TXMLIniBookmark here;
    foundation::throwIfFailed(ini.GetBookmark(here));
    bool opened = false;
    const foundation::IniStatus status = ini.OpenKey(kSubKey + QString::fromLatin1(entry.name), create, opened);
    // Only a write treats a failed open as an error. On reading, a missing sub-key skips the body
    // and the group keeps its values.
    if (create)
        foundation::throwIfFailed(status);
    if (status && opened)
        body();
    // The body may itself have opened deeper keys; the next entry relies on being back at this
    // one.
    foundation::throwIfFailed(ini.SetBookmark(here));
}

QString readText(const foundation::IXMLIni& ini, const QByteArray& name)
{
    QString value;
    if (!ini.ReadString(QString::fromLatin1(name), QString(), value))
        return QString();
    return value;
}

}  // namespace

void WritePropertyList(foundation::IXMLIni& ini, const TPropertyList& list, const QObject& object)
{
    for (const TPropertyEntry& entry : list) {
        const std::optional<QMetaProperty> p = listedProperty(object, entry);
        if (!p)
            continue;
        if (!IsObjectProperty(*p)) {
            const QString text = PropertyToText(object, *p);
            // Tests for null, not empty: an empty text is still written, so a cleared string
            // replaces the value stored earlier.
            if (!text.isNull())
                foundation::throwIfFailed(ini.WriteString(QString::fromLatin1(entry.name), text));
            continue;
        }
        const QObject* value = p->read(&object).value<QObject*>();
        // Checked before entry.nested, which is null for options objects. SaveToIni is virtual, so
        // a subclass can save more than its list.
        if (const auto* options = qobject_cast<const TCustomProperties*>(value))
            inSubKey(ini, entry, true, [&] { options->SaveToIni(ini); });
        else if (value && entry.nested)
            inSubKey(ini, entry, true, [&] { WritePropertyList(ini, *entry.nested, *value); });
    }
}

void ReadPropertyList(foundation::IXMLIni& ini, const TPropertyList& list, QObject& object)
{
    for (const TPropertyEntry& entry : list) {
        const std::optional<QMetaProperty> p = listedProperty(object, entry);
        if (!p)
            continue;
        if (!IsObjectProperty(*p)) {
            // A value that does not convert is skipped; the next one is read.
            (void)PropertyFromText(object, *p, readText(ini, entry.name));
            continue;
        }
        QObject* value = p->read(&object).value<QObject*>();
        // Passing false for create means that loading adds no keys to the store.
        if (auto* options = qobject_cast<TCustomProperties*>(value))
            inSubKey(ini, entry, false, [&] { options->LoadFromIni(ini); });
        else if (value && entry.nested)
            inSubKey(ini, entry, false, [&] { ReadPropertyList(ini, *entry.nested, *value); });
    }
}

void CopyPropertyList(const TPropertyList& list, const QObject& source, QObject& target)
{
    for (const TPropertyEntry& entry : list) {
        const std::optional<QMetaProperty> spo = listedProperty(source, entry);
        const std::optional<QMetaProperty> tpo = listedProperty(target, entry);
        // The list may come from either side, so a name must exist in both objects to be copied.
        if (!spo || !tpo)
            continue;
        const QMetaProperty& sp = *spo;
        const QMetaProperty& tp = *tpo;
        if (!IsObjectProperty(sp)) {
            const QString text = PropertyToText(source, sp);
            if (!text.isNull())
                (void)PropertyFromText(target, tp, text);
            continue;
        }
        const QObject* sv = sp.read(&source).value<QObject*>();
        // The target may hold a plain value under this name; the pointer is then null and the
        // entry is skipped.
        QObject* tv = IsObjectProperty(tp) ? tp.read(&target).value<QObject*>() : nullptr;
        if (!sv || !tv)
            continue;
        const auto* so = qobject_cast<const TCustomProperties*>(sv);
        auto* to2 = qobject_cast<TCustomProperties*>(tv);
        // The list is built from the source object, so its ignore list decides what is copied at
        // this level.
        if (so && to2)
            CopyPropertyList(*BuildPropertyList(*so), *so, *to2);
        else if (entry.nested)
            CopyPropertyList(*entry.nested, *sv, *tv);
    }
}

}  // namespace options
