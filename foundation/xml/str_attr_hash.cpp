/*
 * Keeps attributes in a list and finds them by a linear search that Put and Get share through
 * GetAttr().
 */
#include "foundation/xml/str_attr_hash.h"

#include "foundation/xml/xml_text.h"

namespace foundation {

void TStrAttrHash::Put(const QString& name, const QString& value)
{
    if (TAttrRec* rec = GetAttr(name))
        rec->Value = value;
    else
        Add(name, value);
}

QString TStrAttrHash::Get(const QString& name) const
{
    const TAttrRec* rec = GetAttr(name);
    return rec ? rec->Value : QString();
}

// The pointer refers into the vector, so a later Add may invalidate it.
TAttrRec* TStrAttrHash::GetAttr(const QString& name)
{
    for (TAttrRec& rec : m_items) {
        if (sameText(rec.Name, name))
            return &rec;
    }
    return nullptr;
}

const TAttrRec* TStrAttrHash::GetAttr(const QString& name) const
{
    return const_cast<TStrAttrHash*>(this)->GetAttr(name);
}

}  // namespace foundation
