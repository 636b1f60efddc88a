/*
 * Registers the picture resources once, through a global function because Q_INIT_RESOURCE cannot
 * be used inside a namespace.
 */
#include "app/pictures/pictures.h"

#include <QtGlobal>

static void initPictures()
{
    Q_INIT_RESOURCE(pictures);
}

namespace app {

void InitPictureResources()
{
    static const bool done = (initPictures(), true);
    (void)done;
}

}  // namespace app
