// player/core/vm/PlayerMessageFormat.h
//
// The substitution of the player's messages: "%1" to "%8" become the given
// arguments (a null one adds nothing); a '%' followed by any other character
// drops both; a '%' that ends the text stays. Placeholders are one digit, so
// "%10" is argument 1 and a '0'.
#pragma once

namespace tvmplus {

class String;
class TvmCore;

String* formatMessageTemplate(TvmCore* core, String* messageTemplate, String* const args[8]);

} // namespace tvmplus
