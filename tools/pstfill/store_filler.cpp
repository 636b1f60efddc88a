/*
 * Creates the store, then its folders, then hands mail n to folder n % folders, so that 10 mails
 * over 3 folders fall 4, 3 and 3, and returns the totals that main prints.
 */
#include "tools/pstfill/store_filler.h"

#include "platform/pst/messaging/store.h"
#include "tools/pstfill/synthetic_mail.h"

#include <string>
#include <vector>

namespace pstfill {

FillResult fillStore(const FillOptions& options)
{
    auto store = pst::messaging::Store::create(options.output, options.output.stem().u16string());
    std::vector<pst::ndb::NodeId> folders;
    folders.reserve(options.folders);
    for (std::uint32_t i = 1; i <= options.folders; ++i) {
        const std::string name = "Folder " + std::to_string(i);
        folders.push_back(store->addFolder(store->ipmSubtree(), std::u16string(name.begin(), name.end()), u"IPF.Note"));
    }
    const MailShape shape{options.seed, options.attachmentBytes, options.namedProperties, options.attachments,
                          options.recipients};
    // At least one folder is needed when there are messages: the index below is a remainder by the
    // folder count.
    for (std::uint64_t n = 0; n < options.messages; ++n) {
        store->addMessage(folders[n % folders.size()], syntheticMail(shape, n));
        if ((n + 1) % kMessagesPerCommit == 0)
            store->commit();
    }
    // Writes what the last full batch left over, 200 of 1200 mails, or just the folders when there
    // are no mails. The file size is read after it.
    store->commit();
    FillResult result;
    result.messages = options.messages;
    result.fileBytes = std::filesystem::file_size(options.output);
    return result;
}

}  // namespace pstfill
