#pragma once
// The three body texts of a mail as the OST model hands them out
// (TPSTMailItem::Body): read through libpff (mail_body_reader.h) and decoded
// by engine/body, which knows nothing of the model.

#include "engine/body/mail_body.h"

namespace engine {

using TMailBody = body::TMailBody;

}  // namespace engine
