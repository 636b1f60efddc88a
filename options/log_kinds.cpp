#include "options/log_kinds.h"

namespace options {

// Holds the meta-object of the log enumerations.

}  // namespace options
