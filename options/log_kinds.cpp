#include "options/log_kinds.h"

// Holds the meta-object of the log enumerations.
