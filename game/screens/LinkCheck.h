// game/screens/LinkCheck.h: which texts the game opens as links outside
// itself: http and https addresses only (the scheme's case aside, white
// space before it skipped, as the sandbox reads a URL).
#pragma once

namespace tvmplus {

class String;

namespace game {

bool isWebAddress(String* url);

} // namespace game
} // namespace tvmplus
