/*
 * Builds one mail in memory from a shape and a message number. syntheticMail starts a generator of
 * its own from the seed and the number, then draws the texts, sender, flags, keys, recipients,
 * named values and attachment bytes from it in a fixed order. No state outlives a call, so mails
 * can be made in any order. The order of the draws is part of the result: a draw added, dropped or
 * moved changes the values drawn after it for the same seed.
 */
#include "tools/pstfill/synthetic_mail.h"

#include "platform/mapi_tags/property_tags.h"
#include "platform/mapi_tags/property_values.h"
#include "platform/pst/ltp/property_type_sizes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace pstfill {

namespace {

using pst::Bytes;
using pst::ltp::PropertyValue;
namespace ltp = pst::ltp;

// The value of MAPI_MAILUSER, a single addressee.
constexpr std::int32_t kObjectTypeMailUser = 6;
constexpr std::int32_t kCodePageUtf8 = 65001;
// 2024-01-01 00:00 UTC as a FILETIME; message n is dated n minutes later.
constexpr std::uint64_t kFirstDate = 133'485'408'000'000'000ull;
// A FILETIME counts steps of 100 ns, so 60 seconds are 600,000,000 of them.
constexpr std::uint64_t kFileTimeMinute = 600'000'000ull;

// SplitMix64: small, fast and the same on every platform, unlike the
// standard distributions.
class Random {
public:
    explicit Random(std::uint64_t state) : m_state(state) {}
    std::uint64_t next()
    {
        // The state moves by an odd constant and wraps modulo 2^64, so it passes through all 2^64
        // values before it repeats. The next lines mix a copy of it and leave the state alone.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must not be 0. The remainder leans slightly to low results, which does not show with
    // ranges as small as the ones used here.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

private:
    std::uint64_t m_state;
};

constexpr std::array<const char16_t*, 24> kWords = {
    u"quarterly", u"report",  u"meeting", u"budget",   u"review",  u"project", u"invoice", u"schedule",
    u"draft",     u"update",  u"agenda",  u"contract", u"summary", u"launch",  u"travel",  u"proposal",
    u"minutes",   u"release", u"team",    u"customer", u"office",  u"plan",    u"notes",   u"status"};

struct Person {
    const char16_t* name;
    const char16_t* address;
};

// The recipients of a mail are picked three places apart in this list. They stay distinct because
// 8 is not a multiple of 3; a change of the list's size has to keep that true.
constexpr std::array<Person, 8> kPeople = {{{u"Alice Archer", u"alice.archer@example.com"},
                                            {u"Bob Baker", u"bob.baker@example.com"},
                                            {u"Carol Chen", u"carol.chen@example.org"},
                                            {u"Dan Dorsey", u"dan.dorsey@example.net"},
                                            {u"Erin Evans", u"erin.evans@example.com"},
                                            {u"Frank Fischer", u"frank.fischer@example.org"},
                                            {u"Grace Gomez", u"grace.gomez@example.net"},
                                            {u"Heidi Horn", u"heidi.horn@example.com"}}};

// Draws once per word, so the count decides how far the generator moves. A count of 0 gives an
// empty text and draws nothing.
std::u16string words(Random& random, std::size_t count)
{
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += u' ';
        text += kWords[random.below(kWords.size())];
    }
    return text;
}

std::u16string asciiString(std::uint64_t n)
{
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

std::u16string upper(std::u16string s)
{
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return s;
}

// Keeps the low byte of each unit, so the text must be ASCII: U+0142 would come out as 0x42. The
// words, names and addresses above all are.
Bytes asciiBytes(const std::u16string& s, bool terminated)
{
    Bytes out;
    out.reserve(s.size() + 1);
    for (char16_t c : s)
        out.push_back(static_cast<std::byte>(c));
    if (terminated)
        out.push_back(std::byte{0});
    return out;
}

Bytes randomBytes(Random& random, std::size_t size)
{
    Bytes out(size);
    // One draw serves eight bytes, the last one perhaps fewer: 20 bytes take three draws and use 4
    // bytes of the third. Size 0 draws nothing.
    for (std::size_t i = 0; i < size; i += 8) {
        std::uint64_t v = random.next();
        std::byte word[8];
        // Taken by shifts, low byte first, so the bytes do not depend on the machine's byte order
        // as a plain copy of v would.
        for (std::size_t k = 0; k < 8; ++k)
            word[k] = static_cast<std::byte>((v >> (8 * k)) & 0xFF);
        std::memcpy(out.data() + i, word, std::min<std::size_t>(8, size - i));
    }
    return out;
}

pst::messaging::RecipientDraft recipient(const Person& person, std::int32_t type)
{
    pst::messaging::RecipientDraft r;
    auto& p = r.properties;
    p.set(mapi::PidTagRecipientType, PropertyValue::integer32(type));
    p.set(mapi::PidTagDisplayName, PropertyValue::string(person.name));
    p.set(mapi::PidTagAddressType, PropertyValue::string(u"SMTP"));
    p.set(mapi::PidTagEmailAddress, PropertyValue::string(person.address));
    p.set(mapi::PidTagSmtpAddress, PropertyValue::string(person.address));
    p.set(mapi::PidTagSearchKey, PropertyValue::binary(asciiBytes(u"SMTP:" + upper(person.address), true)));
    p.set(mapi::PidTagObjectType, PropertyValue::integer32(kObjectTypeMailUser));
    p.set(mapi::PidTagDisplayType, PropertyValue::integer32(0));
    return r;
}

// {7A3E1B20-5C1D-4F0E-9A61-2B3C4D5E6F70}: pstfill's own property set.
const pst::ltp::Guid kPstfillSet = pst::ltp::Guid::fromFields(0x7A3E1B20, 0x5C1D, 0x4F0E,
                                                              {0x9A, 0x61, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x70});
// PS_INTERNET_HEADERS, where Exchange files a message's extra header lines.
const pst::ltp::Guid kInternetHeaders = pst::ltp::Guid::fromFields(0x00020386, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
constexpr std::uint32_t kFirstSyntheticLid = 0x10000;

}  // namespace

// Parity picks the kind: index 2 is the number 0x10002 in pstfill's set, index 3 the string
// x-pstfill-header-3. The index is part of both, so two different indexes never share a name.
pst::ltp::PropertyName syntheticName(std::uint32_t index)
{
    if (index % 2 == 0)
        return pst::ltp::PropertyName::numeric(kPstfillSet, kFirstSyntheticLid + index);
    return pst::ltp::PropertyName::named(kInternetHeaders, u"x-pstfill-header-" + asciiString(index));
}

pst::messaging::MessageDraft syntheticMail(const MailShape& shape, std::uint64_t number)
{
    // The factor keeps neighbouring seeds apart: seed 1 with number 5 and seed 2 with number 4
    // start from different states, where a plain sum would give both the same mail. The product
    // may wrap, which is well defined for unsigned values.
    Random random(shape.seed * 0x100000001B3ull + number);
    pst::messaging::MessageDraft d;
    auto& p = d.properties;
    // Two to seven words.
    const std::u16string subject = words(random, 2 + random.below(6));
    std::u16string plain;
    std::u16string html = u"<html><body>";
    for (std::size_t line = 0, lines = 2 + random.below(8); line < lines; ++line) {
        // Drawn once and used for both bodies, so the plain and the HTML text say the same. There
        // are two to nine such lines of 6 to 15 words; the words hold no characters that HTML
        // would need escaped.
        const std::u16string text = words(random, 6 + random.below(10));
        plain += text + u"\r\n";
        html += u"<p>" + text + u"</p>";
    }
    html += u"</body></html>";
    const std::uint64_t date = kFirstDate + number * kFileTimeMinute;
    const Person& sender = kPeople[random.below(kPeople.size())];
    const std::u16string messageId = u"<m" + asciiString(number) + u"." + asciiString(shape.seed) +
                                     u"@pstfill.example>";

    p.set(mapi::PidTagMessageClass, PropertyValue::string(u"IPM.Note"));
    p.set(mapi::PidTagSubject, PropertyValue::string(subject));
    p.set(mapi::PidTagConversationTopic, PropertyValue::string(subject));
    p.set(mapi::PidTagBody, PropertyValue::string(plain));
    // Stored as binary without a closing zero. The text is ASCII and therefore also valid in the
    // UTF-8 code page set next.
    p.set(mapi::PidTagHtml, PropertyValue::binary(asciiBytes(html, false)));
    p.set(mapi::PidTagInternetCodepage, PropertyValue::integer32(kCodePageUtf8));
    p.set(mapi::PidTagMessageFlags, PropertyValue::integer32(random.below(2) ? mapi::kMessageFlagRead : 0));
    p.set(mapi::PidTagMessageDeliveryTime, PropertyValue::time(date));
    p.set(mapi::PidTagClientSubmitTime, PropertyValue::time(date));
    p.set(mapi::PidTagCreationTime, PropertyValue::time(date));
    p.set(mapi::PidTagLastModificationTime, PropertyValue::time(date));
    p.set(mapi::PidTagSearchKey, PropertyValue::binary(randomBytes(random, 16)));
    p.set(mapi::PidTagInternetMessageId, PropertyValue::string(messageId));
    p.set(mapi::PidTagSenderName, PropertyValue::string(sender.name));
    p.set(mapi::PidTagSenderAddressType, PropertyValue::string(u"SMTP"));
    p.set(mapi::PidTagSenderEmailAddress, PropertyValue::string(sender.address));
    p.set(mapi::PidTagSentRepresentingName, PropertyValue::string(sender.name));
    p.set(mapi::PidTagSentRepresentingAddressType, PropertyValue::string(u"SMTP"));
    p.set(mapi::PidTagSentRepresentingEmailAddress, PropertyValue::string(sender.address));

    // One to three distinct people: the first in To, the others in To or Cc.
    const std::size_t count = 1 + random.below(3);
    // Steps of 3 round the eight people: from first = 6 the picks are 6, 1 and 4.
    const std::size_t first = random.below(kPeople.size());
    for (std::size_t i = 0; i < count; ++i) {
        // The draw gives 1 or 2, the MAPI values for To and Cc. The first recipient takes no draw.
        const std::int32_t type = i == 0 ? mapi::kRecipientTo : static_cast<std::int32_t>(1 + random.below(2));
        d.recipients.push_back(recipient(kPeople[(first + i * 3) % kPeople.size()], type));
    }

    const std::uint32_t names = shape.namedProperties;
    // With fewer than 30 names the mail carries each of them once. The indexes are consecutive and
    // no more than there are names, so none comes twice in one mail.
    for (std::uint32_t k = 0; k < std::min(kNamedValuesPerMail, names); ++k) {
        // With 1000 names mail 33 starts at 990 and takes 990 to 999, then 0 to 19. The product is
        // formed in 64 bits, since number is that wide.
        const auto index = static_cast<std::uint32_t>((number * kNamedValuesPerMail + k) % names);
        // The value's type follows the parity that syntheticName uses, so a name has the same type
        // in whichever mail it appears. Even indexes draw nothing from the generator.
        p.setNamed(syntheticName(index), index % 2 == 0 ? PropertyValue::integer32(static_cast<std::int32_t>(index))
                                                        : PropertyValue::string(words(random, 3)));
    }

    if (shape.attachmentBytes > 0) {
        pst::messaging::AttachmentDraft a;
        const std::u16string name = u"attachment-" + asciiString(number) + u".bin";
        a.properties.set(mapi::PidTagAttachFilename, PropertyValue::string(name));
        a.properties.set(mapi::PidTagAttachLongFilename, PropertyValue::string(name));
        a.properties.set(mapi::PidTagAttachExtension, PropertyValue::string(u".bin"));
        a.properties.set(mapi::PidTagAttachMimeTag, PropertyValue::string(u"application/octet-stream"));
        // These are the last draws, so another attachment size leaves the rest of the mail as it
        // was. Another number of names does change these bytes, because the named strings are
        // drawn before them.
        a.properties.set(mapi::PidTagAttachDataBinary,
                         PropertyValue::binary(randomBytes(random, static_cast<std::size_t>(shape.attachmentBytes))));
        d.attachments.push_back(std::move(a));
    }
    return d;
}

}  // namespace pstfill
