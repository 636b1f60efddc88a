// An existing PST of any bytes opened to be added to, as the converter opens
// the PST it is told to write into: the store reads its folders and names, a
// folder's tables when a message goes into it, and commits. A file it cannot
// use is refused with pst::Error (nothing else); one it accepted and added
// to opens again after the commit, its folders there.

#include "platform/pst/messaging/store.h"
#include "platform/pst/store_error.h"

#include "platform/mapi_tags/property_tags.h"
#include "testing/fuzz/fuzz_input.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

using pst::messaging::Store;
using pst::ndb::NodeId;

// The folder tree as the converter reuses it: names read, children looked up
// by name. A loop in the tree is damage the walk must survive: each folder
// once.
std::size_t walk(const Store& store, NodeId folder, std::set<std::uint32_t>& seen)
{
    if (!seen.insert(folder.value).second || seen.size() > 2000)
        return 0;
    std::size_t folders = 1;
    for (NodeId child : store.childFolders(folder)) {
        (void)store.findChildFolder(folder, store.folderName(child));
        folders += walk(store, child, seen);
    }
    return folders;
}

pst::messaging::MessageDraft smallMail()
{
    pst::messaging::MessageDraft draft;
    draft.properties.set(mapi::PidTagMessageClass, pst::ltp::PropertyValue::string(u"IPM.Note"));
    draft.properties.set(mapi::PidTagSubject, pst::ltp::PropertyValue::string(u"appended"));
    return draft;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz_support::InputFile file(data, size);
    std::size_t folders = 0;
    try {
        auto store = Store::open(file.path());
        std::set<std::uint32_t> seen;
        folders = walk(*store, store->ipmSubtree(), seen);
        (void)store->passwordProtected();
        // Into a folder that is there (its contents table read and grown) and
        // into a new one.
        const std::vector<NodeId> children = store->childFolders(store->ipmSubtree());
        if (!children.empty())
            store->addMessage(children.front(), smallMail());
        const NodeId added = store->addFolder(store->ipmSubtree(), u"Added", u"IPF.Note");
        store->addMessage(added, smallMail());
        store->commit();
    } catch (const pst::Error&) {
        return 0;
    }
    try {
        auto again = Store::open(file.path());
        std::set<std::uint32_t> seen;
        if (folders < 1000 && walk(*again, again->ipmSubtree(), seen) < folders + 1) {
            std::fprintf(stderr, "the store added to has fewer folders than before\n");
            std::abort();
        }
    } catch (const pst::Error& e) {
        std::fprintf(stderr, "the store added to does not open again: %s\n", e.what());
        std::abort();
    }
    return 0;
}
