#pragma once
// The about box of the program with a display: the plain one the units
// register (the picture about box replaces it once the application exists).

namespace app {

// A plain about box (the registered about-box class of this build).
void RegisterPlainAboutForm();

// The registered about box, modal; nothing when none is registered.
void ShowRegisteredAboutForm();

}  // namespace app
