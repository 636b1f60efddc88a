/*
 * Checks that dumping options to Properties.xml updates a file already in the temporary folder and
 * leaves its other content alone. The test points TMPDIR at its own folder, writes a file there,
 * dumps two objects and searches the result as raw bytes.
 */
#include "options/properties_dump.h"

#include "foundation/files/temp_names.h"
#include "options/custom_properties.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>

using options::DumpPropertiesXML;
using options::TCustomProperties;

namespace {

// Points the temporary folder at a test folder while it lives.
class TempDirOverride {
public:
    explicit TempDirOverride(const testing_support::TempDir& dir)
    {
        if (const char* old = std::getenv("TMPDIR"))
            m_old = old;
        setenv("TMPDIR", dir.path().c_str(), 1);
    }
    ~TempDirOverride()
    {
        if (m_old.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", m_old.c_str(), 1);
    }

private:
    std::string m_old;
};

TEST(PropertiesDump, UpdatesAnExistingFileInPlace)
{
    testing_support::TempDir dir;
    // Must stand before GetTempDir, so that the path lies in the test folder. Destructors run in
    // reverse order, so TMPDIR is put back before dir goes.
    const TempDirOverride tmp(dir);
    const QString path = foundation::GetTempDir() + QStringLiteral("Properties.xml");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "<?xml version=\"1.0\"?>\r\n<Other Keep=\"yes\"/>\r\n"
            "<properties MaxPages=\"9\" Stale=\"1\"/>\r\n");
    }
    TCustomProperties options;
    options.setProperty("MaxPages", 3);
    DumpPropertiesXML(&options);
    // A plain QObject is not a TCustomProperties. The checks below still expect the values of the
    // first dump, so this call must not disturb them.
    QObject notOptions;
    DumpPropertiesXML(&notOptions);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    EXPECT_TRUE(xml.contains("<Other Keep=\"yes\""));
    EXPECT_TRUE(xml.contains("MaxPages=\"3\""));
    EXPECT_TRUE(xml.contains("Stale=\"1\""));
    EXPECT_TRUE(xml.contains("<ProcessedFiles SuccessFolder=\"&lt;#0&gt;\""));
    EXPECT_FALSE(xml.contains("MaxPages=\"9\""));
}

}  // namespace
