/*
 * Writes test files to disk and flattens a parsed XML tree into short strings that a test can
 * compare.
 */
#include "app/tests/scheme_test_support.h"

#include <fstream>

namespace app_test {

void writeText(const std::filesystem::path& dir, const std::string& name, const std::string& text)
{
    const std::filesystem::path file = dir / name;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk when the
    // caller opens the file.
    std::ofstream(file, std::ios::binary) << text;
}

QString folderText(const std::filesystem::path& dir)
{
    return QString::fromStdString(dir.string()) + "/";
}

QStringList childNames(const foundation::TxmlNode& node)
{
    QStringList names;
    for (const auto& child : node.Nodes()) {
        if (child->NodeType() == foundation::TxmlNodeType::xnComment)
            continue;
        // An element holding only comments yields an empty list here and is written as its bare
        // name.
        const QStringList inner = childNames(*child);
        names.append(inner.isEmpty() ? child->Name() : child->Name() + "(" + inner.join(',') + ")");
    }
    return names;
}

}  // namespace app_test
