/*
 * Turns an extension list into a set of dotted extensions and tests file names against it, letting
 * a custom event change the result.
 */
#include "foundation/enumeration/file_filter.h"

#include "foundation/containers/value_hashes.h"
#include "foundation/files/path_text.h"

namespace foundation {

TFileFilter::TFileFilter(const QString& ext) : m_extensions(std::make_unique<TWideStringHash>())
{
    setExt(ext);
}

// Defined here, where TWideStringHash is a complete type, as unique_ptr needs to delete it.
TFileFilter::~TFileFilter() = default;

void TFileFilter::setExt(const QString& ext)
{
    m_ext = ext;
    m_extensions->Clear();
    // Both forms leave the set empty, which IsValidExt takes as "accept everything".
    if (!ext.isEmpty() && ext != QLatin1String("*"))
        m_extensions->LoadFileMask(ext);
}

bool TFileFilter::IsValidExt(const QString& ext) const
{
    return m_extensions->Count() == 0 || m_extensions->Exists(ext);
}

bool TFileFilter::IsValidFile(const QString& fileName) const
{
    bool accept = IsValidExt(ExtractFileExt(fileName));
    if (m_onCustomFilter)
        m_onCustomFilter(fileName, accept);
    return accept;
}

}  // namespace foundation
