#include "foundation/enumeration/file_filter.h"

#include <QStringList>

namespace foundation {

QString fileExtension(const QString& fileName)
{
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < slash)
        return {};
    return fileName.mid(dot);
}

TFileFilter::TFileFilter(const QString& ext) { setExt(ext); }

void TFileFilter::setExt(const QString& ext)
{
    m_ext = ext;
    m_extensions.clear();
    if (ext.isEmpty() || ext == QLatin1String("*"))
        return;
    for (const QString& part : ext.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString withDot = part.startsWith(QLatin1Char('.')) ? part : QLatin1Char('.') + part;
        m_extensions.insert(withDot.toCaseFolded());
    }
}

bool TFileFilter::IsValidExt(const QString& ext) const
{
    return m_extensions.isEmpty() || m_extensions.contains(ext.toCaseFolded());
}

bool TFileFilter::IsValidFile(const QString& fileName) const
{
    bool accept = IsValidExt(fileExtension(fileName));
    if (m_onCustomFilter)
        m_onCustomFilter(fileName, accept);
    return accept;
}

}  // namespace foundation
