/*
 * Keeps the links in one function-local static, so references handed out earlier see later
 * settings.
 */
#include "app/help/web_links.h"

namespace app {

namespace {

TWebLinks& links()
{
    static TWebLinks value;
    return value;
}

}  // namespace

const TWebLinks& ProgramWebLinks()
{
    return links();
}

void SetProgramWebLinks(TWebLinks value)
{
    links() = std::move(value);
}

}  // namespace app
