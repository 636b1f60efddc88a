#include "engine/writer/empty_pst.h"

#include "platform/rdo/ole_error.h"
#include "platform/rdo/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>

namespace engine {

void WriteEmptyPST(const QString& path)
{
    const QFileInfo info(path);
    const QString temporary = info.dir().filePath(QStringLiteral(".%1.%2.tmp")
                                                      .arg(info.fileName())
                                                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    try {
        rdo::PstStore fresh(temporary);
        fresh.close();
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        throw EOleSysError(QStringLiteral("Cannot create file \"%1\"").arg(path), rdo::E_FAIL);
    }
}

}  // namespace engine
