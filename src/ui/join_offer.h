#pragma once

// What the program does with an invite link or a token it was started with
// or was handed by a later launch: the join dialog gets the token, and opens
// unless the window is already in a room or a dialog is open. The user still
// chooses the nickname and presses OK; a link never joins by itself.

#include <QString>

namespace yoriba {

class LinkChannel;
class TForm1;
class TForm3;

// A text that carries no token goes to the error box.
void OfferJoin(TForm1& window, TForm3& joinDialog, const QString& link);

// Offers every link that later launches hand to channel.
void OfferJoinForEveryLink(LinkChannel& channel, TForm1& window, TForm3& joinDialog);

}  // namespace yoriba
