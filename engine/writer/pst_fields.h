#pragma once
// Named values handed to the PST writer ("RTF", "subject", "start", ...);
// names compare without regard to case, as the 8-bit hash keys do.

#include "foundation/containers/object_hashes.h"

#include <QString>
#include <QVariant>

namespace engine {

class TPSTFields {
public:
    TPSTFields() : FFields(true) {}
    TPSTFields(const TPSTFields& other) : FFields(true) { *this = other; }
    TPSTFields& operator=(const TPSTFields& other);

    // Stores a copy of Value under Name (a name given twice keeps the first).
    void Add(const QString& Name, const QVariant& Value);
    bool Exists(const QString& Name) const { return FFields.Exists(Name); }
    bool Exists(const QString& Name, QVariant& Value) const;
    // A copy of the stored value, or a null QVariant when the name is missing.
    QVariant Get(const QString& Name) const;
    void Clear() { FFields.Clear(); }

private:
    foundation::TStringObjectHash<QVariant> FFields;
};

}  // namespace engine
