#pragma once
// Finding a folder of an opened store by its name, for tests.

#include "engine/ost/pst_folder.h"

#include <QString>

namespace ost_test {

// The first sub-folder of `parent` called `name`, or null.
inline engine::TPSTFolder* subFolderNamed(engine::TPSTFolder& parent, const QString& name)
{
    for (int i = 0; i < parent.FolderCount(); ++i) {
        if (engine::TPSTFolder* sub = parent.GetFolder(i); sub && sub->Name() == name)
            return sub;
    }
    return nullptr;
}

}  // namespace ost_test
