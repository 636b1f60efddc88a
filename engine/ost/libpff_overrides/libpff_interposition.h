#pragma once
// What the engine's own definitions of libpff functions share (the list and
// the guard are in libpff_overrides.h): they take precedence over the
// library's through the dynamic linker, mirror the internals of one libpff
// release and hand everything else to the library's definition, which the
// dynamic linker finds after the program's.

#include "engine/ost/libpff_overrides/libpff_overrides.h"

#include <dlfcn.h>

namespace engine {

// The library's own definition of a function the program also defines; null
// when no library after the program defines it.
template <typename Function>
Function libraryDefinition(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace engine
