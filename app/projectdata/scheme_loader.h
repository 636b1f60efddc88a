#pragma once
// Loading a scheme: the XML that describes the wizard, the accepted input
// files and the command keys. A scheme file missing from the disk is taken
// from the program's embedded resources, named by the file's name part
// upper-cased without its dots ("TarvelConverter.xml" -> TARVELCONVERTERXML).
// Include elements are replaced by the top-level content of the files they
// name, recursively.

#include "foundation/xml/xml_node.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace app {

class SchemeLoader {
public:
    // Maps an include name beginning with "[" (the whole `file` text).
    using IncludeNameMapper = std::function<QString(const QString& file)>;
    // Whether an include with that `if` text applies; without a test no
    // conditional include applies.
    using IncludeCondition = std::function<bool(const QString& condition)>;

    void setIncludeNameMapper(IncludeNameMapper mapper) { m_includeName = std::move(mapper); }
    void setIncludeCondition(IncludeCondition condition) { m_includeCondition = std::move(condition); }

    // The scheme with its includes expanded, under a root whose children are
    // the top-level elements. Throws app::Error when neither the file nor
    // its resource exists, when an include cannot be found, and when an
    // include would include a file that is already being loaded.
    std::unique_ptr<foundation::TxmlNode> load(const QString& fileName) const;

    // The file or its resource parsed as it stands, includes left in place.
    static std::unique_ptr<foundation::TxmlNode> parse(const QString& fileName);

    // The resource name of a file name: its name part upper-cased, without
    // dots.
    static QString resourceName(const QString& fileName);
    static bool resourceExists(const QString& name);

private:
    std::unique_ptr<foundation::TxmlNode> load(const QString& fileName, QStringList& chain) const;
    void expandIncludes(foundation::TxmlNode& node, const QString& baseFolder, QStringList& chain) const;
    bool includeApplies(const foundation::TxmlNode& include) const;
    QString includeTarget(const QString& file, const QString& baseFolder) const;

    IncludeNameMapper m_includeName;
    IncludeCondition m_includeCondition;
};

}  // namespace app
