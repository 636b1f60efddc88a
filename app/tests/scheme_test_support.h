#pragma once
// Small helpers for tests of the scheme: files in a temporary XML folder and
// the names of a loaded tree.

#include "foundation/xml/xml_node.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>

namespace app_test {

// Writes text into dir/name, creating folders.
void writeText(const std::filesystem::path& dir, const std::string& name, const std::string& text);

QString folderText(const std::filesystem::path& dir);

// The element names of node's children; a child with children of its own is
// written as name(child,child).
QStringList childNames(const foundation::TxmlNode& node);

}  // namespace app_test
