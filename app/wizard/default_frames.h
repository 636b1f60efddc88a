#pragma once
// The page base's default frames for the scheme's page names: each shows
// its page's header and what the page is for, so that every page the
// scheme names is registered and the wizard runs through its steps. A page
// unit that registers its own frame under the same name replaces the
// default (the later registration wins).

namespace app {

// "SourceOST", "SourceFolders", "DestinationPST", "Cmd", "ConvertProcess".
void RegisterDefaultWizardFrames();

}  // namespace app
