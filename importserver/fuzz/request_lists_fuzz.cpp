// The import server's reading of an item's values from a peer: its lists of
// recipients and attachments, each element's own source properties, attached
// mails at depth and the item's source. Any bytes give the values, or an
// error the server replies with; the memory estimate bounds what the lists
// may then take, and reading every element as the writer does raises
// nothing but the errors the server turns into its reply.

#include "importserver/server_adapters.h"

#include "engine/ipc/request_names.h"
#include "platform/ipc/wire_form.h"

#include <cstdint>
#include <stdexcept>

namespace {

void walk(engine::IPSTRecipients* list)
{
    for (int i = 0; list && i < list->Count(); ++i)
        (void)list->GetItem(i);
}

void walk(engine::IPSTAttaches& attaches)
{
    for (int i = 0; i < attaches.Count(); ++i) {
        std::shared_ptr<engine::IPSTAttach> a = attaches.GetItem(i);
        if (!a)
            continue;
        (void)a->OwnSource();
        if (std::shared_ptr<engine::IPSTAttach::Embedded> embedded = a->EmbeddedMessage()) {
            walk(embedded->recipients.FTo.get());
            walk(embedded->recipients.FCC.get());
            walk(embedded->recipients.FBCC.get());
            walk(*embedded->attaches);
        } else if (QIODevice* data = a->Stream()) {
            (void)data->readAll();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ipc::StoredValue input;
    input.bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    input.size = input.bytes.size();
    try {
        const halvex::Values values = halvex::ReadAttachedMail(input);
        halvex::CheckRequestMemory(*values);
        QStringList warnings;
        const engine::TPSTRecipients recipients = halvex::ReadAllRecipients(values, &warnings);
        walk(recipients.FTo.get());
        walk(recipients.FCC.get());
        walk(recipients.FBCC.get());
        halvex::TPSTServerAttaches attaches(values, 0, &warnings);
        walk(attaches);
        (void)halvex::ReadSource(*values, &warnings);
        if (warnings.size() > 101)
            std::abort();  // a request's warnings are bounded
    } catch (const std::exception&) {
        // The server's reply names it.
    }
    return 0;
}
