#pragma once
// Reading the bodies of a message item through libpff.

#include "engine/body/mail_body.h"

// libpff declares entry points over libbfio, whose headers Debian does not
// ship; they are not used here.
#include <libpff/features.h>
#undef LIBPFF_HAVE_BFIO
#include <libpff.h>

namespace body {

// The raw bodies and code page properties of a message item; a body that
// cannot be read is empty. The item stays owned by the caller.
RawMailBody ReadRawMailBody(libpff_item_t* item);

// ReadRawMailBody, then BuildMailBody.
TMailBody ReadMailBody(libpff_item_t* item, const QString& transportHeaders, int storeCodePage);

}  // namespace body
