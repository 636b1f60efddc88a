#pragma once
// The program's about box, reached through one registered class so that the
// help menu and the "about" key need not know which window it is.

#include <functional>

namespace app {

// Shows the about box modally; onContactEmail (may be empty) runs when the
// box ends with "yes". Returns the box's result.
using TAboutBoxClass = std::function<int(const std::function<void()>& onContactEmail)>;

void RegisterAboutBoxClass(TAboutBoxClass aboutBox);
// Runs the registered about box; false when none is registered.
bool ExecuteAboutBox(const std::function<void()>& onContactEmail = {});

}  // namespace app
