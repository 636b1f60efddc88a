// The reader of the converter's own form of mail against GMime: where it
// takes a text as that form, the draft it gives is the one GMime's reading
// gives, property by property; any other text it leaves alone.

#include "platform/rdo/own_mail_form.h"
#include "platform/rdo/rfc822_import.h"

#include "platform/mapi_tags/property_tags.h"
#include "platform/rdo/ole_error.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using pst::messaging::MessageDraft;

bool sameBag(const pst::messaging::PropertyBag& a, const pst::messaging::PropertyBag& b)
{
    return a.values() == b.values() && a.namedValues() == b.namedValues();
}

// The draft, or none when the import refuses the text.
bool imported(const QByteArray& eml, void (*import)(const QByteArray&, MessageDraft&), MessageDraft& draft)
{
    try {
        import(eml, draft);
        return true;
    } catch (const EOleSysError&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray eml(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!rdo::readOwnMailForm(eml))
        return 0;  // GMime's alone
    // As the writer hands it over: its class set.
    MessageDraft own;
    own.properties.set(mapi::PidTagMessageClass, pst::ltp::PropertyValue::string(u"IPM.Note"));
    MessageDraft gmime;
    gmime.properties.set(mapi::PidTagMessageClass, pst::ltp::PropertyValue::string(u"IPM.Note"));
    const bool ownRead = imported(eml, rdo::importRfc822, own);
    const bool gmimeRead = imported(eml, rdo::importRfc822ThroughGMime, gmime);
    if (ownRead != gmimeRead || !sameBag(own.properties, gmime.properties) ||
        own.recipients.size() != gmime.recipients.size() || own.attachments.size() != gmime.attachments.size()) {
        std::fprintf(stderr, "the own form's draft differs from GMime's (read %d and %d, %zu and %zu properties)\n",
                     int(ownRead), int(gmimeRead), own.properties.values().size(), gmime.properties.values().size());
        for (std::size_t i = 0; i < std::min(own.properties.values().size(), gmime.properties.values().size()); ++i)
            if (!(own.properties.values()[i] == gmime.properties.values()[i]))
                std::fprintf(stderr, "  first difference: property %zu, tag 0x%08x and 0x%08x\n", i,
                             own.properties.values()[i].first.value(), gmime.properties.values()[i].first.value());
        std::abort();
    }
    return 0;
}
