/*
 * Keeps one process-wide about-box callback in a function-local static; registering replaces the
 * earlier one, and running reports false while it is empty.
 */
#include "app/about/about_box.h"

namespace app {

namespace {

TAboutBoxClass& registered()
{
    static TAboutBoxClass aboutBox;
    return aboutBox;
}

}  // namespace

void RegisterAboutBoxClass(TAboutBoxClass aboutBox)
{
    registered() = std::move(aboutBox);
}

bool ExecuteAboutBox(const std::function<void()>& onContactEmail)
{
    if (!registered())
        return false;
    registered()(onContactEmail);
    return true;
}

}  // namespace app
