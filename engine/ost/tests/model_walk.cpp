/*
 * Reads a store through the model from the root down and gathers what went wrong in one WalkResult
 * that is passed along by reference. Folders recurse into sub-folders, and mails and their
 * attachments call each other for embedded mails. Most values are read and thrown away, because
 * the point is that reading them works. Errors the model reports become strings in the result,
 * while broken promises of the model, such as a failed item without an error text, fail the
 * running test.
 */
#include "engine/ost/tests/model_walk.h"

#include "engine/ost/attach_item.h"
#include "engine/ost/attach_list.h"
#include "engine/ost/contact_item.h"
#include "engine/ost/mail_item.h"
#include "engine/ost/pst_error.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"

#include <gtest/gtest.h>

using namespace engine;

namespace ost_test {

namespace {

// Declared ahead because walkMail and walkAttachments call each other.
void walkMail(TPSTMailItem& mail, WalkResult& result, int depth);

void walkAttachments(TPSTDetailItem& item, bool preprocess, WalkResult& result, int depth)
{
    TAttachList& list = item.Attaches(preprocess);
    const int count = list.Count();
    for (int i = 0; i < count; ++i) {
        TPSTAttachItem* attach = list.GetAttach(i);
        // A null attachment ends the list, and those after it are not tried.
        if (!attach)
            break;
        ++result.attachments;
        (void)attach->FileName();
        (void)attach->ContentID();
        if (TPSTAttachMailItem* embedded = attach->AsMailItem()) {
            // Limits the nesting: an embedded mail found in a mail at depth 4 is counted as an
            // attachment but not walked.
            if (depth < 4)
                walkMail(*embedded, result, depth + 1);
            continue;
        }
        // Caught per attachment, so that one unreadable attachment adds an error and the walk goes
        // on with the next.
        try {
            const QByteArray bytes = attach->Bytes();
            // Whatever is delivered is whole: a short read is an error, not a shorter file.
            EXPECT_EQ(bytes.size(), attach->dataSize()) << attach->FileName().toStdString();
        } catch (const EPSTError& e) {
            result.errors << QString::fromUtf8(e.what());
        }
    }
}

void walkMail(TPSTMailItem& mail, WalkResult& result, int depth)
{
    (void)mail.Subject();
    (void)mail.Sender();
    for (TRecipientType t : {TRecipientType::rtTo, TRecipientType::rtCC, TRecipientType::rtBCC})
        (void)mail.Recipients(t).Caption(1000);
    (void)mail.Date(TMailDate::mdClientSubmit);
    (void)mail.Headers();
    (void)mail.Body();
    // A meeting is a mail with extra fields, so it is read as a mail first and these come on top.
    if (auto* meeting = dynamic_cast<TPSTMeetingItem*>(&mail)) {
        (void)meeting->AppoitmentStart();
        (void)meeting->Location();
    }
    walkAttachments(mail, false, result, depth);
}

void walkFolder(TPSTFolder& folder, WalkResult& result)
{
    ++result.folders;
    (void)folder.Name();
    (void)folder.FolderCount();
    // Folder damage and a failure to list the items are separate reports; lastError() is asked
    // after ItemCount(), the call that may set it.
    if (!folder.damage().isEmpty())
        result.errors << folder.damage();
    const int count = folder.ItemCount();
    if (!folder.lastError().isEmpty())
        result.errors << folder.lastError();
    for (int i = 0; i < count; ++i) {
        TPSTDetailItem* item = folder.GetItem(i);
        // An item may be unreadable, but then the folder has to say why.
        if (!item) {
            EXPECT_FALSE(folder.lastError().isEmpty());
            result.errors << folder.lastError();
            continue;
        }
        ++result.items;
        // The fields are resolved before anything is read from the item, and Free() comes after
        // the last use of it.
        item->ResolveFields();
        if (auto* mail = dynamic_cast<TPSTMailItem*>(item))
            walkMail(*mail, result, 0);
        else if (auto* contact = dynamic_cast<TPSTContactItem*>(item))
            for (int f = 0; f < kContactFieldCount; ++f)
                (void)contact->Field(static_cast<TPSTContactField>(f));
        item->Free();
    }
    // The items are cleared before the sub-folders are entered, so a deep tree does not keep the
    // items of all its parent folders.
    folder.ClearItems(true);
    for (int i = 0; i < folder.FolderCount(); ++i)
        walkFolder(*folder.GetFolder(i), result);
}

}  // namespace

WalkResult walkModel(const std::filesystem::path& file)
{
    WalkResult result;
    TPSTFile pst(QString::fromStdString(file.string()));
    TPSTRootFolder* root = pst.Root();
    if (!root) {
        result.noRoot = true;
        return result;
    }
    // A file that could not be opened properly can still give a root, one that carries the error
    // text. It must look empty to a caller that just walks it.
    if (auto* error = dynamic_cast<TPSTErrorRootFolder*>(root)) {
        result.errorRoot = true;
        result.errors << error->Error();
        EXPECT_EQ(root->FolderCount(), 0);
        EXPECT_EQ(root->ItemCount(), 0);
        return result;
    }
    if (!pst.warning().isEmpty())
        result.errors << pst.warning();
    walkFolder(*root, result);
    return result;
}

}  // namespace ost_test
