#include "platform/rdo/carry_over.h"

#include "platform/mapi_tags/property_tags.h"
#include "platform/mapi_tags/property_values.h"
#include "platform/pst/store_error.h"
#include "platform/rdo/carry_over_rules.h"

#include <algorithm>
#include <cstring>

namespace rdo::carry_over {

namespace {

namespace ltp = pst::ltp;
using ltp::PropertyType;
using ltp::PropertyValue;
using pst::messaging::PropertyBag;

enum class Target { Message, Recipient, Attachment };

ltp::PropertyName nameOf(const SourcePropertyName& n)
{
    ltp::Guid guid;
    std::memcpy(guid.bytes.data(), n.set.data(), n.set.size());
    if (n.isString)
        return ltp::PropertyName::named(guid, n.string.toStdU16String());
    return ltp::PropertyName::numeric(guid, n.number);
}

void merge(PropertyBag& bag, const SourceProperties& source, Target target)
{
    for (const SourceProperty& p : source) {
        std::optional<PropertyValue> value;
        if (p.name) {
            const ltp::PropertyName name = nameOf(*p.name);
            const PropertyValue* present = bag.findNamed(name);
            std::uint8_t set[16];
            std::memcpy(set, p.name->set.data(), sizeof set);
            const bool stands = p.type == kTimeType || namedSourceStands(set, p.name->number, p.name->isString);
            if (present && !(present->type() == PropertyType(p.type) && stands))
                continue;
            if ((value = storedValue(p)))
                bag.setNamed(name, std::move(*value));
            continue;
        }
        // A named id without its name means nothing in another store.
        if (p.id >= 0x8000 || isNotCopied(p.id))
            continue;
        // The writer's own attachment kind (by value, embedded) stands.
        if (target == Target::Attachment && p.id == mapi::PidTagAttachMethod.id)
            continue;
        const PropertyValue* present = bag.find(p.id);
        const bool stands = target == Target::Message      ? sourceStands(p.id, p.type)
                            : target == Target::Attachment ? sourceStandsOnAttachment(p.id)
                                                           : false;
        if (present && !(present->type() == PropertyType(p.type) && stands))
            continue;
        if ((value = storedValue(p)))
            bag.set({p.id, PropertyType(p.type)}, std::move(*value));
    }
}

QString sourceText(const SourceProperties& properties, std::uint16_t id)
{
    const SourceProperty* p = findProperty(properties, id);
    if (!p || p->type != std::uint16_t(PropertyType::String))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(p->value.constData()), p->value.size() / 2);
}

QString writtenText(const PropertyBag& bag, std::uint16_t id)
{
    const PropertyValue* v = bag.find(id);
    return v && v->type() == PropertyType::String ? QString::fromStdU16String(v->asString()) : QString();
}

bool sameText(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The writer's address stands only where it wrote the same person's Exchange
// address as SMTP; elsewhere the source's address stands whole, also where
// the source lacks a part the writer made up (an SMTP address beside the
// address, a type for an address without one). Where the source holds no
// such address at all the writer's stays.
void standAddress(PropertyBag& bag, const SourceProperties& source, const AddressGroup& group)
{
    if (!findProperty(source, group.addressType) && !findProperty(source, group.emailAddress) &&
        !(group.entryId && findProperty(source, group.entryId)))
        return;
    const bool rewritten = sameText(sourceText(source, group.addressType), "EX") &&
                           sameText(writtenText(bag, group.addressType), "SMTP") &&
                           sourceText(source, group.name).compare(writtenText(bag, group.name), Qt::CaseInsensitive) ==
                               0;
    if (rewritten)
        return;
    for (const std::uint16_t id :
         {group.name, group.addressType, group.emailAddress, group.entryId, group.searchKey, group.smtpAddress}) {
        const SourceProperty* p = id ? findProperty(source, id) : nullptr;
        // A written name where the source has none is kept: readers show it.
        if (!id || (!p && id == group.name))
            continue;
        bag.remove(id);
        if (p)
            if (std::optional<PropertyValue> value = storedValue(*p))
                bag.set({id, PropertyType(p->type)}, std::move(*value));
    }
}

bool isEmptyText(const PropertyValue& v)
{
    return v.type() == PropertyType::String && v.asString().empty();
}

// An empty text the writer wrote where the source holds nothing (a field of
// the contact text left blank, a body without text) says nothing.
void dropEmptyTexts(PropertyBag& bag, const SourceProperties& source)
{
    std::vector<std::uint16_t> ids;
    for (const auto& [tag, value] : bag.values())
        if (isEmptyText(value) && !findProperty(source, tag.id))
            ids.push_back(tag.id);
    for (const std::uint16_t id : ids)
        bag.remove(id);
    std::vector<ltp::PropertyName> names;
    for (const auto& named : bag.namedValues())
        if (isEmptyText(named.second) && std::none_of(source.begin(), source.end(), [&](const SourceProperty& p) {
                return p.name && nameOf(*p.name) == named.first;
            }))
            names.push_back(named.first);
    for (const ltp::PropertyName& name : names)
        bag.removeNamed(name);
}

std::int32_t int32Of(const SourceProperties& properties, std::uint16_t id, std::int32_t fallback)
{
    const SourceProperty* p = findProperty(properties, id);
    if (!p || p->type != std::uint16_t(PropertyType::Integer32) || p->value.size() < 4)
        return fallback;
    std::int32_t v = 0;
    std::memcpy(&v, p->value.constData(), 4);
    return v;  // little-endian, as the machines this runs on
}

}  // namespace

std::optional<PropertyValue> storedValue(const SourceProperty& p)
{
    if (hasWrongType(p))
        return std::nullopt;
    const auto type = PropertyType(p.type);
    if (!ltp::isKnownType(type) || type == PropertyType::Object || type == PropertyType::Null ||
        type == PropertyType::Unspecified)
        return std::nullopt;
    pst::Bytes bytes(reinterpret_cast<const std::byte*>(p.value.constData()),
                     reinterpret_cast<const std::byte*>(p.value.constData()) + p.value.size());
    // Readers give a Boolean in the width of its slot; the value is its first byte.
    if (const auto size = ltp::fixedSize(type); size && bytes.size() != *size) {
        if (bytes.size() < *size)
            return std::nullopt;
        bytes.resize(*size);
    }
    if (type == PropertyType::String && bytes.size() % 2)
        return std::nullopt;
    try {
        return PropertyValue(type, std::move(bytes));
    } catch (const pst::Error&) {
        return std::nullopt;
    }
}

void mergeMessage(pst::messaging::MessageDraft& draft, const SourceItem& source, bool sentFromSource)
{
    const std::int32_t written = draft.properties.find(mapi::PidTagMessageFlags.id)
                                     ? draft.properties.find(mapi::PidTagMessageFlags.id)->asInteger32()
                                     : 0;
    // These stand, also when the source holds them as 8-bit text; where the
    // source has none, the writer's go too.
    for (const std::uint16_t id : kNoneWhereTheSourceHasNone)
        draft.properties.remove(id);
    // The source's HTML body stands as its bytes, in the code page it names.
    if (findProperty(source.properties, kHtml)) {
        draft.properties.remove(kHtml);
        draft.properties.remove(kHtmlCodePage);
    }
    dropEmptyTexts(draft.properties, source.properties);
    standAddress(draft.properties, source.properties, kSenderAddress);
    standAddress(draft.properties, source.properties, kSentRepresentingAddress);
    // A message class is ASCII: one held as 8-bit text stands as well.
    if (const SourceProperty* c = findProperty(source.properties, mapi::PidTagMessageClass.id);
        c && c->type == std::uint16_t(PropertyType::String8) && !c->value.isEmpty())
        draft.properties.set(mapi::PidTagMessageClass,
                             PropertyValue::string(QString::fromLatin1(c->value).toStdU16String()));
    merge(draft.properties, source.properties, Target::Message);

    std::int32_t flags = int32Of(source.properties, mapi::PidTagMessageFlags.id, written) &
                         ~mapi::kMessageFlagHasAttachment;
    if (!sentFromSource)
        flags = (flags & ~mapi::kMessageFlagUnsent) | (written & mapi::kMessageFlagUnsent);
    draft.properties.set(mapi::PidTagMessageFlags, PropertyValue::integer32(flags));
}

void mergeRecipient(PropertyBag& recipient, const SourceProperties& source)
{
    standAddress(recipient, source, kRecipientAddress);
    merge(recipient, source, Target::Recipient);
}

void mergeAttachment(PropertyBag& attachment, const SourceProperties& source)
{
    merge(attachment, source, Target::Attachment);
}

}  // namespace rdo::carry_over
