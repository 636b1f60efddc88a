#pragma once
// Makes TTarvelProperties the program's options class. Called once at
// program start, before any options object is created.

namespace engine {

void RegisterTarvelProperties();

}  // namespace engine
