/*
 * Copies values into and out of a hash that owns them by pointer, so no caller shares a stored
 * QVariant.
 */
#include "engine/writer/pst_fields.h"

#include <memory>

namespace engine {

TPSTFields& TPSTFields::operator=(const TPSTFields& other)
{
    // Clearing first would destroy the very values to be copied on self-assignment.
    if (this == &other)
        return *this;
    FFields.Clear();
    for (qsizetype i = 0; i < other.FFields.Count(); ++i)
        FFields.Add(other.FFields.GetKey(i), new QVariant(*other.FFields.GetObject(i)));
    return *this;
}

void TPSTFields::Add(const QString& Name, const QVariant& Value)
{
    auto value = std::make_unique<QVariant>(Value);
    // The fields own the value once it is added; else it is freed here.
    if (FFields.Add(Name, value.get()))
        static_cast<void>(value.release());
}

bool TPSTFields::Exists(const QString& Name, QVariant& Value) const
{
    const QVariant* v = FFields.Get(Name);
    // A missing name resets Value to null; the result tells that apart from a stored null.
    Value = v ? *v : QVariant();
    return v != nullptr;
}

QVariant TPSTFields::Get(const QString& Name) const
{
    const QVariant* v = FFields.Get(Name);
    return v ? *v : QVariant();
}

}  // namespace engine
