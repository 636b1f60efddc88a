#pragma once
// Stores the project's writer makes for the tests that read them through the
// OST model, often damaged on purpose: one mail in an Inbox, its attachments
// drafted by name and content, and a value's bytes as the store's blocks
// hold them, to find that value in the file. Only the data tests link the
// store's own writer, so all of it is here.

#include "engine/ost/mail_item.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"
#include "engine/ost/tests/folder_lookup.h"
#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/messaging/store.h"
#include "platform/pst/ndb/encoding.h"
#include "testing/file_helpers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ost_test {

// An attachment by value with its long and short file name.
inline pst::messaging::AttachmentDraft attachmentDraft(const std::u16string& name, std::vector<std::byte> data)
{
    using pst::ltp::PropertyValue;
    pst::messaging::AttachmentDraft a;
    a.properties.set(mapi::PidTagAttachFilename, PropertyValue::string(name));
    a.properties.set(mapi::PidTagAttachLongFilename, PropertyValue::string(name));
    a.properties.set(mapi::PidTagAttachDataBinary, PropertyValue::binary(std::move(data)));
    return a;
}

// A mail (IPM.Note) with only its subject set.
inline pst::messaging::MessageDraft mailDraft(const std::u16string& subject)
{
    using pst::ltp::PropertyValue;
    pst::messaging::MessageDraft mail;
    mail.properties.set(mapi::PidTagMessageClass, PropertyValue::string(u"IPM.Note"));
    mail.properties.set(mapi::PidTagSubject, PropertyValue::string(subject));
    return mail;
}

// Writes a new store at `file` whose Inbox holds `mail` alone; then, when
// `damage` is given, hands it the file's bytes and writes back what it made
// of them. A fatal failure inside `damage` is the caller's to check
// (::testing::Test::HasFatalFailure()).
inline std::filesystem::path writeOneMailStore(const std::filesystem::path& file,
                                               const pst::messaging::MessageDraft& mail,
                                               const std::function<void(std::string& bytes)>& damage = {})
{
    {
        auto store = pst::messaging::Store::create(file, file.stem().u16string());
        const auto inbox = store->addFolder(store->ipmSubtree(), u"Inbox", u"IPF.Note");
        store->addMessage(inbox, mail);
        store->commit();
    }
    if (damage) {
        std::string bytes = testing_support::readFileBytes(file);
        damage(bytes);
        testing_support::writeFileBytes(file, bytes);
    }
    return file;
}

// The bytes as the store's data blocks hold them (permute-encoded): what to
// look for in the file to find where a value lies.
inline std::string storedBytes(std::vector<std::byte> plain)
{
    pst::ndb::encodeData(pst::ndb::CryptMethod::Permute, 0, plain);
    return std::string(reinterpret_cast<const char*>(plain.data()), plain.size());
}

// The one mail of the opened store's Inbox; null, with a failure said, when
// the Inbox is missing or does not hold exactly one mail.
inline engine::TPSTMailItem* onlyInboxMail(engine::TPSTFile& store)
{
    engine::TPSTFolder* inbox = store.Root() ? subFolderNamed(*store.Root(), QStringLiteral("Inbox")) : nullptr;
    if (!inbox) {
        ADD_FAILURE() << "the store has no Inbox";
        return nullptr;
    }
    if (inbox->ItemCount() != 1) {
        ADD_FAILURE() << "the Inbox holds " << inbox->ItemCount() << " items, not one";
        return nullptr;
    }
    auto* mail = dynamic_cast<engine::TPSTMailItem*>(inbox->GetItem(0));
    if (!mail)
        ADD_FAILURE() << "the Inbox's item is not a mail";
    return mail;
}

}  // namespace ost_test
