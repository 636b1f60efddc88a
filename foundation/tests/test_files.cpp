/*
 * Converts paths to QString and reads or writes whole files, closing them on return.
 */
#include "foundation/tests/test_files.h"

#include <QFile>

#include <gtest/gtest.h>

namespace foundation::testfiles {

QString q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

QByteArray readAll(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    // On failure this leaves only the helper; the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << fileName.toStdString();
    file.write(bytes);
}

}  // namespace foundation::testfiles
