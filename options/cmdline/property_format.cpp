/*
 * Keeps an ordered list of aliases and searches it from the front by name or by value, so the
 * earliest record wins when two share one. Lookups and changes reach the list through records(),
 * which runs a pending filler first, so callers cannot tell a list filled on first use from one
 * filled at once.
 */
#include "options/cmdline/property_format.h"

#include "foundation/strings/word_utils.h"

namespace options {

namespace {

bool isText(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar;
}

}  // namespace

std::unique_ptr<TPropertyFormat> TPropertyFormat::FilledOnFirstUse(std::function<void(TPropertyFormat&)> fill)
{
    auto format = std::make_unique<TPropertyFormat>();
    format->m_fill = std::move(fill);
    return format;
}

const std::vector<std::unique_ptr<TPropertyRecord>>& TPropertyFormat::records() const
{
    if (m_fill) {
        // Taken first: the filler adds through Add, which asks again.
        const auto fill = std::move(m_fill);
        // A moved-from std::function may still hold its target, so it is cleared by hand;
        // otherwise the filler's first Add would start the filler again.
        m_fill = nullptr;
        fill(const_cast<TPropertyFormat&>(*this));
    }
    return FList;
}

void TPropertyFormat::Add(const QVariant& value, const QString& longName, const QString& shortName,
                          const QString& description)
{
    // Called for its side effect: pending aliases go in ahead of this one, which keeps the
    // insertion order.
    records();
    FList.push_back(std::make_unique<TPropertyRecord>(TPropertyRecord{value, longName, shortName, description}));
}

// The pointer stays good while aliases are added, as each record has its own allocation, and ends
// when its record is removed.
const TPropertyRecord* TPropertyFormat::find(const QString& name) const
{
    for (const auto& record : records()) {
        if (foundation::IsSameText(record->LongName, name) || foundation::IsSameText(record->ShortName, name))
            return record.get();
    }
    return nullptr;
}

QVariant TPropertyFormat::Convert(const QString& name) const
{
    const TPropertyRecord* record = find(name);
    return record ? record->Value : QVariant(name);
}

bool TPropertyFormat::CanConvert(const QString& name) const
{
    return find(name) != nullptr;
}

QString TPropertyFormat::GetName(const QVariant& value, bool bLong) const
{
    for (const auto& record : records()) {
        const bool same = isText(value) && isText(record->Value)
                              ? value.toString().compare(record->Value.toString(), Qt::CaseInsensitive) == 0
                              : QVariant::compare(value, record->Value) == QPartialOrdering::Equivalent;
        if (same)
            return bLong ? record->LongName : record->ShortName;
    }
    return QString();
}

void TPropertyFormat::Remove(const QVariant& value)
{
    records();
    for (auto it = FList.begin(); it != FList.end(); ++it) {
        // Values that cannot be compared come out as unordered, which counts as no match.
        if (QVariant::compare(value, (*it)->Value) == QPartialOrdering::Equivalent) {
            FList.erase(it);
            return;
        }
    }
}

}  // namespace options
