/*
 * Builds the binary identifiers that go with an address and writes them, with the readable name
 * and address, into a message's property bag. setSenderProperties settles the defaults first, then
 * picks one of the two entry id builders and derives the search key from the same type and
 * address. The builders keep no state and return fresh bytes.
 */
#include "platform/rdo/address_entry.h"

#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/ltp/property_type_sizes.h"

namespace rdo {

namespace {

// The provider UID of one-off entry ids: {A41F2B81-A3BE-1910-9D6E-00DD010F5402}.
constexpr std::uint8_t kOneOffUid[16] = {0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19,
                                         0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02};
// MAPI_UNICODE | MAPI_SEND_NO_RICH_INFO.
constexpr std::uint16_t kOneOffFlags = 0x8000 | 0x0001;

// Writes the UTF-16 units and a 16-bit zero, with no length in front, so an empty string still
// takes two bytes and the next field stays findable.
void putString(pst::ByteWriter& out, const std::u16string& s)
{
    for (char16_t c : s)
        out.u16(c);
    out.u16(0);
}

// The provider UID of address book entry ids: {C840A7DC-42C0-1A10-B4B9-08002B2FE182}.
constexpr std::uint8_t kAddressBookUid[16] = {0xDC, 0xA7, 0x40, 0xC8, 0xC0, 0x42, 0x10, 0x1A,
                                              0xB4, 0xB9, 0x08, 0x00, 0x2B, 0x2F, 0xE1, 0x82};

}  // namespace

pst::Bytes exchangeEntryId(const std::u16string& distinguishedName)
{
    pst::ByteWriter out;
    out.u32(0);
    out.bytes({reinterpret_cast<const std::byte*>(kAddressBookUid), sizeof kAddressBookUid});
    out.u32(1);  // version
    out.u32(0);  // a local mail user
    // This form holds 8-bit text, so each UTF-16 unit from 0x80 up becomes '?'; a surrogate pair
    // gives two.
    for (char16_t c : distinguishedName)
        out.u8(static_cast<std::uint8_t>(c < 0x80 ? c : '?'));
    out.u8(0);
    return out.take();
}

pst::Bytes oneOffEntryId(const std::u16string& name, const std::u16string& addressType, const std::u16string& address)
{
    pst::ByteWriter out;
    out.u32(0);
    out.bytes({reinterpret_cast<const std::byte*>(kOneOffUid), sizeof kOneOffUid});
    out.u16(0);  // version
    // The Unicode flag has to agree with putString, which writes 16-bit units.
    out.u16(kOneOffFlags);
    putString(out, name);
    putString(out, addressType);
    putString(out, address);
    return out.take();
}

pst::Bytes addressSearchKey(const std::u16string& addressType, const std::u16string& address)
{
    pst::Bytes key;
    auto add = [&](const std::u16string& s) {
        for (char16_t c : s) {
            // Only a to z are folded, so the result doesn't depend on a locale: "smtp" and "a@b"
            // give "SMTP:A@B" and a NUL, 9 bytes.
            char16_t u = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
            key.push_back(static_cast<std::byte>(u < 0x80 ? u : '?'));
        }
    };
    add(addressType);
    key.push_back(static_cast<std::byte>(':'));
    add(address);
    key.push_back(std::byte{0});
    return key;
}

void setSenderProperties(pst::messaging::PropertyBag& p, std::u16string name, std::u16string type,
                         const std::u16string& email)
{
    namespace ltp = pst::ltp;
    using ltp::PropertyValue;
    if (name.empty())
        name = email;
    p.set(mapi::PidTagSenderName, PropertyValue::string(name));
    p.set(mapi::PidTagSentRepresentingName, PropertyValue::string(name));
    // Without an address only the two names are set; address properties already in the bag stay as
    // they were.
    if (email.empty())
        return;
    // Must precede the entry id and search key, which both embed the type.
    if (type.empty())
        type = u"SMTP";
    const bool exchange = type == u"EX" || type == u"ex";
    const pst::Bytes entryId = exchange ? exchangeEntryId(email) : oneOffEntryId(name, type, email);
    const pst::Bytes searchKey = addressSearchKey(type, email);
    // Sender and sent-representing get identical values; the type keeps its given case here,
    // though the search key holds it in upper case.
    p.set(mapi::PidTagSenderEmailAddress, PropertyValue::string(email));
    p.set(mapi::PidTagSenderAddressType, PropertyValue::string(type));
    p.set(mapi::PidTagSenderEntryId, PropertyValue::binary(entryId));
    p.set(mapi::PidTagSenderSearchKey, PropertyValue::binary(searchKey));
    p.set(mapi::PidTagSentRepresentingEmailAddress, PropertyValue::string(email));
    p.set(mapi::PidTagSentRepresentingAddressType, PropertyValue::string(type));
    p.set(mapi::PidTagSentRepresentingEntryId, PropertyValue::binary(entryId));
    p.set(mapi::PidTagSentRepresentingSearchKey, PropertyValue::binary(searchKey));
}

}  // namespace rdo
