#pragma once
// libpff's C API. The Debian package declares its libbfio-based entry points
// without shipping libbfio's headers; the model does not use them, so they are
// left out.

#include <libpff/features.h>
#undef LIBPFF_HAVE_BFIO
#include <libpff.h>
