/*
 * Answers shell item queries with an empty name and a null stream through one shared object, and
 * sets how stored id lists are freed.
 */
#include "foundation/filelist/shell_items.h"

#include "foundation/containers/custom_info.h"

namespace foundation {

namespace {

class UnsupportedShellItems final : public IShellItems {
public:
    QString ParsingName(const TItemIdList&) override { return QString(); }
    std::unique_ptr<QIODevice> BindToStream(const TItemIdList&) override { return nullptr; }
};

}  // namespace

IShellItems& ShellItems()
{
    static UnsupportedShellItems shell;
    return shell;
}

void RegisterShellItemInfo()
{
    // The cast requires data set under this name to be a TItemIdList made with new.
    RegisterCustomInfoDispose(QStringLiteral("win_virtual"),
                              [](const QString&, void* data) { delete static_cast<TItemIdList*>(data); });
}

}  // namespace foundation
