/*
 * Finds each folder by trying sources in a fixed order: the environment, for Desktop and Documents
 * then the user-dirs.dirs file, and last a default based on the home folder. specialFolderPath
 * looks up the home folder once and passes it to the helpers. An empty QString means "not found"
 * throughout and sends the caller on to its next source.
 */
#include "platform/system/xdg_folders.h"
#include "platform/system/file_name_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace sys {

namespace {

QString environmentPath(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return {};
    const QString path = sys::DecodeFileName(value);
    // The XDG rules ignore relative values.
    return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
}

QString homeFolder()
{
    QString home = environmentPath("HOME");
    if (home.isEmpty()) {
        // Reached also when HOME is relative, since environmentPath returns an empty text for
        // that. The record belongs to the C library and a later lookup may overwrite it, so the
        // folder is copied out at once.
        if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir && *pw->pw_dir)
            home = QDir::cleanPath(sys::DecodeFileName(pw->pw_dir));
    }
    return home;
}

QString configHome(const QString& home)
{
    const QString config = environmentPath("XDG_CONFIG_HOME");
    if (!config.isEmpty())
        return config;
    return home.isEmpty() ? QString() : home + QStringLiteral("/.config");
}

// One entry of user-dirs.dirs: lines of the form NAME="$HOME/Folder" or
// NAME="/absolute/folder".
QString userDir(const char* name, const QString& home)
{
    QString path = environmentPath(name);
    if (!path.isEmpty())
        return path;
    const QString config = configHome(home);
    if (config.isEmpty())
        return {};
    QFile file(config + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // The "=" keeps a longer name with the same beginning from matching.
    const QByteArray prefix = QByteArray(name) + "=";
    while (!file.atEnd()) {
        QByteArray line = file.readLine().trimmed();
        // Comments and other entries are passed over. The first line that matches decides: if its
        // value is malformed or relative, the result is empty and later lines are not tried.
        if (!line.startsWith(prefix))
            continue;
        line = line.mid(prefix.size());
        // A lone quote would satisfy both the start and the end test, so the length is checked
        // first.
        if (line.size() < 2 || !line.startsWith('"') || !line.endsWith('"'))
            return {};
        QString value = sys::DecodeFileName(line.mid(1, line.size() - 2));
        if (value.startsWith(QStringLiteral("$HOME"))) {
            if (home.isEmpty())
                return {};
            // Skips the five characters of "$HOME": with home /home/someone, "$HOME/Dokumente"
            // becomes /home/someone/Dokumente.
            value = home + value.mid(5);
        }
        return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
    }
    return {};
}

}  // namespace

QString specialFolderPath(SpecialFolder folder)
{
    const QString home = homeFolder();
    switch (folder) {
    case SpecialFolder::Profile:
        return home;
    case SpecialFolder::AppData:
        return configHome(home);
    case SpecialFolder::LocalAppData: {
        const QString data = environmentPath("XDG_DATA_HOME");
        if (!data.isEmpty())
            return data;
        return home.isEmpty() ? QString() : home + QStringLiteral("/.local/share");
    }
    case SpecialFolder::Desktop: {
        const QString desktop = userDir("XDG_DESKTOP_DIR", home);
        if (!desktop.isEmpty())
            return desktop;
        return home.isEmpty() ? QString() : home + QStringLiteral("/Desktop");
    }
    case SpecialFolder::Documents: {
        const QString documents = userDir("XDG_DOCUMENTS_DIR", home);
        return documents.isEmpty() ? home : documents;
    }
    }
    return {};
}

QString executablePath()
{
    // The kernel keeps this link pointing at the running program. The result is empty if the
    // executable has been deleted since the start.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

}  // namespace sys
