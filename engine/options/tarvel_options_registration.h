#pragma once
// Registers the information kind "folder_path" and makes TTarvelProperties the
// program's options class. Called once at program start, before any options
// object is created.

namespace engine {

void RegisterTarvelProperties();

}  // namespace engine
