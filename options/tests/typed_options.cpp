#include "options/tests/typed_options.h"
