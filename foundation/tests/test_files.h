#pragma once
// Small file helpers of the foundation tests.

#include <QByteArray>
#include <QString>

#include <filesystem>

namespace foundation::testfiles {

QString q(const std::filesystem::path& path);
// The file's bytes; empty when it cannot be read.
QByteArray readAll(const QString& fileName);
// Creates or replaces the file; fails the current test when it cannot.
void writeAll(const QString& fileName, const QByteArray& bytes);

}  // namespace foundation::testfiles
