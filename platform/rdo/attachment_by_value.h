#pragma once
// An attachment by value as every road into an item builds it: method 1,
// the data read block by block while its message is saved, the file name
// as long and short name with its extension.

#include "platform/pst/messaging/message_draft.h"

#include <memory>
#include <string>

namespace rdo {

pst::messaging::AttachmentDraft attachmentByValue(std::shared_ptr<pst::messaging::DataSource> data,
                                                  const std::u16string& fileName);

}  // namespace rdo
