/*
 * Reads a scheme from disk, or from the embedded resource that stands for it, and replaces its
 * include elements by the content of the files they name. The private load parses one file and
 * expandIncludes walks its tree, calling load again for each include that applies. A chain of file
 * identities goes through this recursion and reveals circular includes. The name mapper and the
 * condition are asked during the walk, so they must be set before load.
 */
#include "app/projectdata/scheme_loader.h"

#include "app/app_error.h"
#include "foundation/files/path_text.h"
#include "foundation/xml/xml_parser.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function, which inside app would
// be taken for a member of app and not be found by the linker.
static void initProjectDataResources()
{
    Q_INIT_RESOURCE(projectdata);
}

namespace app {

using foundation::TxmlNode;

namespace {

const QString kResourceFolder = QStringLiteral(":/resources/");

// What identifies a scheme while it is being loaded: its file, or the
// resource that stands in for it.
QString identityOf(const QString& fileName)
{
    const QFileInfo info(fileName);
    // The canonical path makes different spellings of one path, and links to it, count as the same
    // file.
    if (info.isFile())
        return info.canonicalFilePath();
    return kResourceFolder + SchemeLoader::resourceName(fileName);
}

}  // namespace

QString SchemeLoader::resourceName(const QString& fileName)
{
    // The folder is dropped and every dot removed: "Formats/My.Scheme.xml" becomes "MYSCHEMEXML".
    return QFileInfo(fileName).fileName().remove(QLatin1Char('.')).toUpper();
}

bool SchemeLoader::resourceExists(const QString& name)
{
    initProjectDataResources();
    return QFileInfo(kResourceFolder + name).isFile();
}

std::unique_ptr<TxmlNode> SchemeLoader::parse(const QString& fileName)
{
    // A file on disk wins over the resource of the same name.
    if (QFileInfo(fileName).isFile())
        return foundation::LoadXMLFile(fileName);
    const QString name = resourceName(fileName);
    initProjectDataResources();
    QFile resource(kResourceFolder + name);
    if (!resource.open(QIODevice::ReadOnly)) {
        const QString program = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                             : QStringLiteral("tarvel");
        throw Error(program + QLatin1String(": Can not load XML ") + name);
    }
    return foundation::LoadXMLStream(resource);
}

std::unique_ptr<TxmlNode> SchemeLoader::load(const QString& fileName) const
{
    QStringList chain;
    return load(fileName, chain);
}

std::unique_ptr<TxmlNode> SchemeLoader::load(const QString& fileName, QStringList& chain) const
{
    std::unique_ptr<TxmlNode> root = parse(fileName);
    // The entry stays only while this file's includes are expanded, so two sibling includes may
    // name the same file. An exception skips the removal, but it also ends the whole load that
    // owns the chain.
    chain.append(identityOf(fileName));
    // Includes are looked up from the folder of the file that holds them, so one found in
    // "Formats/" starts its own search there.
    expandIncludes(*root, foundation::ExtractFilePathPart(fileName), chain);
    chain.removeLast();
    return root;
}

bool SchemeLoader::includeApplies(const TxmlNode& include) const
{
    if (!include.ValueExists(QStringLiteral("if")))
        return true;
    return m_includeCondition && m_includeCondition(include.GetValues(QStringLiteral("if")));
}

QString SchemeLoader::includeTarget(const QString& file, const QString& baseFolder) const
{
    const QString name = file.startsWith(QLatin1Char('['))
                             ? (m_includeName ? m_includeName(file) : file) + QLatin1String(".xml")
                             : foundation::ChangeFileExt(file, QStringLiteral(".xml"));
    auto exists = [](const QString& path) {
        if (QFileInfo(path).isFile())
            return true;
        // A resource stands for the file: its name part upper-cased, the
        // first dot removed.
        QString resource = QFileInfo(path).fileName().toUpper();
        const qsizetype dot = resource.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            resource.remove(dot, 1);
        return resourceExists(resource);
    };
    if (exists(baseFolder + name))
        return baseFolder + name;
    const QString inFormats = baseFolder + QLatin1String("Formats/") + name;
    if (exists(inFormats))
        return inFormats;
    throw Error(QLatin1String("Can not find include file ") + file);
}

void SchemeLoader::expandIncludes(TxmlNode& node, const QString& baseFolder, QStringList& chain) const
{
    // The loop goes by index because the child list changes under it.
    int index = 0;
    while (index < node.Count()) {
        TxmlNode* child = node.GetNodes(index);
        if (!child->IsName(QStringLiteral("include"))) {
            expandIncludes(*child, baseFolder, chain);
            ++index;
            continue;
        }
        int next = index;
        if (includeApplies(*child)) {
            const QString file = child->GetValues(QStringLiteral("file"));
            const QString target = includeTarget(file, baseFolder);
            // A file that includes itself, directly or through others, would
            // be expanded without end.
            if (chain.contains(identityOf(target)))
                throw Error(QLatin1String("Can not include file recursively ") + file);
            std::unique_ptr<TxmlNode> included = load(target, chain);
            // With the include at index 2 and three elements to insert, they go to 3, 4 and 5 and
            // next becomes 5. Deleting the include moves them to 2 to 4, so index 5 is the sibling
            // that followed it. The inserted elements are skipped, as load has already expanded
            // them.
            int at = index + 1;
            while (included->Count() > 0) {
                // Detaching shrinks the source list, so the next element is again at 0. Add
                // appends, and Move then brings the element into place, which keeps the file's
                // order.
                std::unique_ptr<TxmlNode> element = included->GetNodes(0)->Detach();
                node.Add(std::move(element));
                node.Move(node.Count() - 1, at++);
            }
            next = at - 1;  // the include itself goes below
        }
        node.Delete(index);
        index = next;
    }
}

}  // namespace app
