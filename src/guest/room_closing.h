#pragma once

// Whether a text from the host is the room's own word that it is closing
// on purpose: an entry in the host voice whose text is kRoomClosed. No
// guest can be listed as the host voice, nor under a name that starts with
// it and a full-width colon and still gives a header of this shape, so no
// guest can say it for the room.

#include <string_view>

namespace yoriba {

bool SaysRoomClosed(std::string_view text);

}  // namespace yoriba
