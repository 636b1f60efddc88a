#pragma once
// The maker's web pages that the help menu and the about box open. They are
// settings of the deliverable and empty by default; an item or button whose
// page is empty is hidden.

#include <QString>

namespace app {

struct TWebLinks {
    QString WebSite;       // the maker's site, opened by "Web Site"
    QString WebSiteShown;  // the address as the about box shows it
    QString Contact;       // the contact page ("Contact Us")
    QString Social;        // the social-network page (never shown here)
};

// The program's links; empty until the start-up sets them.
const TWebLinks& ProgramWebLinks();
void SetProgramWebLinks(TWebLinks links);

}  // namespace app
