#pragma once
// Shell items that are not plain files (an item-id list naming, say, a mail
// in a shell namespace) and the stream behind one. This system has no shell
// namespace: the stand-in names no item and binds none to a stream, so a copy
// of such an item is never made and the converter meets a missing input.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

namespace foundation {

// The bytes of a shell item-id list (each item led by its 16-bit size, ended
// by a zero size), as held under the information name "win_virtual".
struct TItemIdList {
    QByteArray bytes;
};

class IShellItems {
public:
    virtual ~IShellItems() = default;
    // The parsing name of the list's last item in its parent folder; empty
    // when it has none.
    virtual QString ParsingName(const TItemIdList& item) = 0;
    // The item's content; null when it cannot be bound to a stream.
    virtual std::unique_ptr<QIODevice> BindToStream(const TItemIdList& item) = 0;
};

// The shell of this system: reports every item as unsupported.
IShellItems& ShellItems();

// Registers the dispose routine of "win_virtual"; called once at start-up.
void RegisterShellItemInfo();

}  // namespace foundation
