#pragma once

#include <QString>

#include "portmap/portmap_outcome.h"

namespace yoriba {

// The Message page's line on what the home router did with the room's
// port, in Japanese; when the router gave no address and the token names
// none, it also says that nobody can get in.
QString PortmapNotice(const PortmapOutcome& outcome, bool tokenHasAddress);

}  // namespace yoriba
