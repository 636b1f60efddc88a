#pragma once
// The pictures of the dialogs, the about box and the tool bar, drawn for
// this program as SVG, under ":/pictures/".

namespace app {

// Registers the resources; the library holding them is static, so nothing
// would pull them in otherwise. Safe to call more than once.
void InitPictureResources();

}  // namespace app
