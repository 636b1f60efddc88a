#pragma once
// This program's wizard pages, registered under their scheme names in place
// of the page base's defaults.

namespace app {

// "SourceOST", "SourceFolders", "DestinationPST", "ConvertProcess", "Cmd".
void RegisterTarvelWizardFrames();

}  // namespace app
