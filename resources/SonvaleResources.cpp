#include "resources/SonvaleResources.h"

#include <QtCore/qglobal.h>

void initSonvaleResources()
{
    // The collection sits in a static library: this reference also keeps it linked in.
    Q_INIT_RESOURCE(sonvale);
}
