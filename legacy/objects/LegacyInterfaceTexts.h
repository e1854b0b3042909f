// legacy/objects/LegacyInterfaceTexts.h: the runtime's interface texts
// ("ContentUIText.xml") read as a legacy XML document of the player that
// asks first, registered with the interface text table at start-up.
#pragma once

#include <map>
#include <string>

class CorePlayer;

// The entries of text: every str with a name in an asf directly under the
// document, its text the first child of its last val when that is text;
// false when text is no well-formed document.
bool readLegacyInterfaceTexts(
    CorePlayer* player, const std::string& text, std::map<std::string, std::string>& out);
void installLegacyInterfaceTexts();
