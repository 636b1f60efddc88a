#include "engine/ost/folder_filter.h"

#include "engine/ost/entry_readers.h"
#include "engine/ost/hierarchy_row.h"
#include "engine/ost/libpff_overrides/libpff_overrides.h"
#include "engine/ost/pff_error_text.h"
#include "platform/mapi_tags/property_tags.h"

#include <QStringList>

namespace engine {

namespace {

// A count the library gives for a folder; 0 when it cannot.
int countOf(libpff_item_t* folder, int (*get)(libpff_item_t*, int*, libpff_error_t**))
{
    ErrorSlot error;
    int count = 0;
    if (!folder || get(folder, &count, error.out()) != 1 || count < 0)
        return 0;
    return count;
}

int subFolderCount(libpff_item_t* folder)
{
    return countOf(folder, libpff_folder_get_number_of_sub_folders);
}

int messageCount(libpff_item_t* folder)
{
    return countOf(folder, libpff_folder_get_number_of_sub_messages);
}

bool acceptedItemType(std::uint8_t type)
{
    return type == LIBPFF_ITEM_TYPE_UNDEFINED || type == LIBPFF_ITEM_TYPE_APPOINTMENT ||
           type == LIBPFF_ITEM_TYPE_CONTACT || type == LIBPFF_ITEM_TYPE_EMAIL;
}

bool acceptedContainerClass(const QString& containerClass)
{
    static const QStringList kClasses{QStringLiteral("IPF.Note"), QStringLiteral("IPF.Contact"),
                                      QStringLiteral("IPF.Imap"), QStringLiteral("IPF.Appointment")};
    return containerClass.isEmpty() || kClasses.contains(containerClass) ||
           containerClass.startsWith(QLatin1String("IPF.StoreItem"));
}

struct KindReason {
    std::uint8_t itemType;
    const char* containerClass;
    const char* reason;
};

// The kinds of folders the converter does not carry, by item type or by
// container class (and its sub classes).
constexpr KindReason kLeftOutKinds[] = {
    {LIBPFF_ITEM_TYPE_TASK, "IPF.Task", "task folders are not taken"},
    {LIBPFF_ITEM_TYPE_NOTE, "IPF.StickyNote", "note folders are not taken"},
    {LIBPFF_ITEM_TYPE_ACTIVITY, "IPF.Journal", "journal folders are not taken"},
};

bool ofClass(const QString& containerClass, const char* base)
{
    const QLatin1String name(base);
    return containerClass == name || (containerClass.startsWith(name) && containerClass.size() > name.size() &&
                                      containerClass[name.size()] == u'.');
}

// The folders Outlook keeps for itself (views, sync state), which hold
// nothing of the user's.
bool outlookInternalName(const QString& name)
{
    return name.startsWith(QLatin1String("MS-OLK")) || name.startsWith(QLatin1String("IPM"));
}

std::uint32_t identifierOf(libpff_item_t* item)
{
    ErrorSlot error;
    std::uint32_t id = 0;
    if (libpff_item_get_identifier(item, &id, error.out()) != 1)
        return 0;
    return id;
}

PffItemPtr subFolderAt(libpff_item_t* folder, int index)
{
    ErrorSlot error;
    libpff_item_t* raw = nullptr;
    if (libpff_folder_get_sub_folder(folder, index, &raw, error.out()) != 1) {
        PffItemDeleter{}(raw);
        return nullptr;
    }
    return PffItemPtr(raw);
}

// Every folder below `folder`, depth first, with its path below it. Search
// folders only point at messages held elsewhere and are not among them.
void collectFoldersBelow(libpff_item_t* folder, const QString& prefix, std::vector<LeftOutSubFolder>& out)
{
    const int count = subFolderCount(folder);
    for (int i = 0; i < count; ++i) {
        const PffItemPtr sub = subFolderAt(folder, i);
        if (!sub || nodeKind(identifierOf(sub.get())) == NodeKind::SearchFolder)
            continue;
        const QString name = tryReadEntryUTF16(sub.get(), 0, mapi::PidTagDisplayName.id)
                                 .value_or(QStringLiteral("Unnamed folder %1").arg(i + 1));
        const QString path = prefix + name;
        out.push_back({path, messageCount(sub.get())});
        collectFoldersBelow(sub.get(), path + QLatin1Char('\\'), out);
    }
}

std::vector<LeftOutSubFolder> foldersBelow(libpff_item_t* folder)
{
    std::vector<LeftOutSubFolder> result;
    collectFoldersBelow(folder, QString(), result);
    return result;
}

QString itemCountWords(int items)
{
    return QStringLiteral("%1 %2").arg(items).arg(items == 1 ? QStringLiteral("item") : QStringLiteral("items"));
}

}  // namespace

std::optional<QString> leftOutReason(const FolderFacts& facts)
{
    if (acceptFolder(facts) || !facts.name || outlookInternalName(*facts.name))
        return std::nullopt;
    for (const KindReason& kind : kLeftOutKinds)
        if ((facts.itemType && *facts.itemType == kind.itemType) || ofClass(facts.containerClass, kind.containerClass))
            return QString::fromLatin1(kind.reason);
    if (ofClass(facts.containerClass, "IPF.Contact"))
        return QStringLiteral("hidden contact folders are not taken");
    if (!facts.containerClass.isEmpty())
        return QStringLiteral("folders of the class %1 are not taken").arg(facts.containerClass);
    return QStringLiteral("folders of this kind are not taken");
}

QString leftOutWords(const LeftOutFolder& folder)
{
    QString words = itemCountWords(folder.items) + QStringLiteral(" not converted");
    if (const auto count = static_cast<int>(folder.subFolders.size()); count > 0) {
        QStringList below;
        for (const LeftOutSubFolder& sub : folder.subFolders)
            below.append(sub.path + QStringLiteral(": ") + itemCountWords(sub.items));
        words += QStringLiteral(", with its %1 (%2)")
                     .arg(count == 1 ? QStringLiteral("sub-folder") : QStringLiteral("%1 sub-folders").arg(count),
                          below.join(QStringLiteral(", ")));
    }
    return words + QStringLiteral(": ") + folder.reason;
}

QString leftOutText(const QString& path, const LeftOutFolder& folder)
{
    return path + QStringLiteral(": ") + leftOutWords(folder);
}

std::optional<SubFolderKind> acceptFolder(const FolderFacts& facts)
{
    if (facts.itemType && !acceptedItemType(*facts.itemType))
        return std::nullopt;
    if (!acceptedContainerClass(facts.containerClass))
        return std::nullopt;
    if (!facts.name)
        return std::nullopt;
    if (facts.name->startsWith(QLatin1String("MS-OLK")))
        return std::nullopt;
    if (facts.name->startsWith(QLatin1String("IPM")) && facts.subFolderCount <= 0)
        return std::nullopt;
    if (facts.containerClass == QLatin1String("IPF.Contact"))
        return SubFolderKind::Contact;
    if (facts.containerClass == QLatin1String("IPF.Appointment"))
        return SubFolderKind::Appointment;
    return SubFolderKind::Mail;
}

FolderFacts readFolderFacts(libpff_item_t* folder)
{
    ErrorSlot error;
    FolderFacts facts;
    std::uint8_t type = 0;
    if (libpff_folder_get_type(folder, &type, error.out()) == 1)
        facts.itemType = type;
    facts.containerClass = ReadEntryUTF8(folder, 0, mapi::PidTagContainerClass.id);
    facts.name = tryReadEntryUTF16(folder, 0, mapi::PidTagDisplayName.id);
    if (facts.name && facts.name->startsWith(QLatin1String("IPM")))
        facts.subFolderCount = subFolderCount(folder);
    return facts;
}

namespace {

// A sub folder whose own name cannot be read: the name and class its
// parent's list gives it, else a stand-in name. Sets sub->fallbackName and
// sub->damage; false for a folder that is rightly left out.
bool nameUnreadableFolder(libpff_file_t* file, std::uint32_t parentId, int position, FolderFacts& facts, SubFolder& sub)
{
    std::uint32_t id = 0;
    ErrorSlot error;
    if (libpff_item_get_identifier(sub.item.get(), &id, error.out()) != 1)
        id = 0;
    if (nodeKind(id) == NodeKind::SearchFolder)
        return false;
    if (const std::optional<HierarchyRow> row = readHierarchyRow(file, parentId, id); row && !row->name.isEmpty()) {
        sub.fallbackName = row->name;
        if (facts.containerClass.isEmpty())
            facts.containerClass = row->containerClass;
        sub.damage = QStringLiteral(
            "The properties of the folder cannot be read; its name comes from its parent's folder list");
    } else {
        sub.fallbackName = QStringLiteral("Unnamed folder %1").arg(position);
        sub.damage = QStringLiteral("The name of sub folder %1 cannot be read; what it holds goes to \"%2\"")
                         .arg(position)
                         .arg(sub.fallbackName);
    }
    facts.name = sub.fallbackName;
    return true;
}

void addError(QString* error, const QString& text)
{
    // Every sub folder that could not be read is named, not only the last.
    if (!error->isEmpty())
        *error += QLatin1String("; ");
    *error += text;
}

}  // namespace

std::vector<SubFolder> loadSubFolders(libpff_file_t* file, libpff_item_t* folder, QString* error,
                                      std::vector<LeftOutFolder>* leftOut)
{
    std::vector<SubFolder> result;
    if (!folder)
        return result;
    int count = 0;
    ErrorSlot libraryError;
    if (libpff_folder_get_number_of_sub_folders(folder, &count, libraryError.out()) != 1 || count < 0) {
        *error = QStringLiteral("The sub folders cannot be read");
        if (const QString why = libraryErrorText(libraryError.get()); !why.isEmpty())
            *error += QLatin1String(": ") + why;
        return result;
    }
    std::uint32_t parentId = 0;
    if (libpff_item_get_identifier(folder, &parentId, libraryError.out()) != 1)
        parentId = 0;
    // libpff finds each sub folder by a walk of its siblings; the index
    // answers instead, or thousands of siblings would list in quadratic time.
    // Active only around the call, so that nothing read of the sub folder
    // between two calls moves it to another node.
    SubNodeIndex siblings;
    auto subFolder = [&](int index, libpff_item_t** item) {
        const SubNodeIndex::Scope scope(siblings);
        return libpff_folder_get_sub_folder(folder, index, item, libraryError.out()) == 1;
    };
    for (int i = 0; i < count; ++i) {
        libpff_item_t* raw = nullptr;
        if (!subFolder(i, &raw)) {
            PffItemDeleter{}(raw);
            QString text = QStringLiteral("Sub folder %1 cannot be read").arg(i + 1);
            if (const QString why = libraryErrorText(libraryError.get()); !why.isEmpty())
                text += QLatin1String(": ") + why;
            addError(error, text);
            continue;
        }
        SubFolder sub{PffItemPtr(raw), SubFolderKind::Mail, QString(), QString()};
        FolderFacts facts = readFolderFacts(sub.item.get());
        // A damaged name must not take the folder and its readable content
        // with it.
        if (!facts.name && entryUnreadable(sub.item.get(), 0, mapi::PidTagDisplayName.id) &&
            !nameUnreadableFolder(file, parentId, i + 1, facts, sub))
            continue;
        if (const auto kind = acceptFolder(facts)) {
            sub.kind = *kind;
            result.push_back(std::move(sub));
        } else if (leftOut) {
            if (std::optional<QString> reason = leftOutReason(facts))
                leftOut->push_back(
                    {*facts.name, messageCount(sub.item.get()), *std::move(reason), foldersBelow(sub.item.get())});
        }
    }
    return result;
}

namespace {

// How deep below the file's root the store's top may lie: in a PST it is a
// folder of the root, in an OST a folder of "Root - Mailbox".
constexpr int kTopDepth = 3;

// The folders from `folder` (excluded) down to the one that holds the top,
// outermost first; false when the top is not within `depthLeft` levels.
bool findTop(libpff_item_t* folder, std::uint32_t topId, int depthLeft, std::vector<PffItemPtr>& path)
{
    const int count = subFolderCount(folder);
    for (int i = 0; i < count; ++i) {
        if (PffItemPtr sub = subFolderAt(folder, i); sub && identifierOf(sub.get()) == topId)
            return true;
    }
    if (depthLeft <= 1)
        return false;
    for (int i = 0; i < count; ++i) {
        PffItemPtr sub = subFolderAt(folder, i);
        if (!sub || nodeKind(identifierOf(sub.get())) == NodeKind::SearchFolder)
            continue;
        path.push_back(std::move(sub));
        if (findTop(path.back().get(), topId, depthLeft - 1, path))
            return true;
        path.pop_back();
    }
    return false;
}

}  // namespace

std::vector<LeftOutFolder> foldersBesideTop(libpff_file_t* file, libpff_item_t* top)
{
    std::vector<LeftOutFolder> result;
    ErrorSlot error;
    libpff_item_t* raw = nullptr;
    if (!file || !top || libpff_file_get_root_folder(file, &raw, error.out()) != 1) {
        PffItemDeleter{}(raw);
        return result;
    }
    const std::uint32_t topId = identifierOf(top);
    std::vector<PffItemPtr> path;
    path.emplace_back(raw);
    if (topId == 0 || identifierOf(raw) == topId || !findTop(raw, topId, kTopDepth, path))
        return result;
    // Each folder on the way down holds the next one (the last holds the
    // top); everything else it holds is outside the store's tree.
    QString prefix;
    for (std::size_t level = 0; level < path.size(); ++level) {
        const std::uint32_t onTheWay = level + 1 < path.size() ? identifierOf(path[level + 1].get()) : topId;
        const int count = subFolderCount(path[level].get());
        for (int i = 0; i < count; ++i) {
            const PffItemPtr sub = subFolderAt(path[level].get(), i);
            const std::uint32_t id = sub ? identifierOf(sub.get()) : 0;
            if (!sub || id == onTheWay || nodeKind(id) == NodeKind::SearchFolder)
                continue;
            const FolderFacts facts = readFolderFacts(sub.get());
            if (!facts.name || outlookInternalName(*facts.name))
                continue;
            result.push_back({prefix + *facts.name, messageCount(sub.get()),
                              QStringLiteral("folders outside the top of the store are not taken"),
                              foldersBelow(sub.get())});
        }
        if (level + 1 < path.size())
            prefix += tryReadEntryUTF16(path[level + 1].get(), 0, mapi::PidTagDisplayName.id).value_or(QString()) +
                      QLatin1Char('\\');
    }
    return result;
}

}  // namespace engine
