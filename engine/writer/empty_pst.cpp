#include "engine/writer/empty_pst.h"

#include "platform/rdo/ole_error.h"
#include "platform/rdo/session.h"
#include "platform/rdo/store_file.h"

#include <QFileInfo>

namespace engine {

void WriteEmptyPST(const QString& path, TExistingFile existing)
{
    rdo::NewFile fresh(path);
    try {
        // Named as the destination, not as the file it is written in.
        rdo::PstStore::writeNewStore(fresh.path(), QFileInfo(path).completeBaseName());
    } catch (const EOleSysError& e) {
        // The user knows the file by the name they gave, not by ours.
        throw EOleSysError(QString::fromStdString(e.what()).replace(fresh.path(), path), e.ErrorCode());
    }
    fresh.place(existing == TExistingFile::Replace ? rdo::NewFile::Existing::Replace : rdo::NewFile::Existing::Refuse);
}

}  // namespace engine
