#pragma once
// The maker's web pages the program links to, and the statistics endpoint:
// settings of the deliverable, read from the desktop settings key "Links"
// (values "VideoGuides", "Contact", "WebSite", "WebSiteShown", "Statistics").
// All are empty unless set, and what links to an empty page is hidden.

#include "foundation/xml/xml_ini.h"

#include <QString>

namespace app {

struct TWebLinks {
    // The base address of the maker's product-video pages ("https://host/").
    QString videoGuides;
    // The contact page ("Contact Us").
    QString contact;
    // Where usage statistics would go.
    QString statistics;
    // The maker's site ("Web Site"), and the address as the about box shows it.
    QString webSite;
    QString webSiteShown;

    static TWebLinks Load(foundation::IXMLIni* settings);
    // The video page of the product: "ProductVideo.php" with the query key
    // "product"; empty when no base address is set.
    QString VideoGuidesPage(const QString& productId) const;
};

// The links of this run, for the help menu and the about box; empty until
// the start-up has read them.
const TWebLinks& ProgramWebLinks();
void SetProgramWebLinks(TWebLinks links);

}  // namespace app
