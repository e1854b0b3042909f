// platform/api/globalization/natives/NumberFormattingObject.cpp
#include "platform/api/globalization/natives/NumberFormattingObject.h"

#include "player/core/vm/PlayerToplevel.h"

namespace tvmplus {

PlayerToplevel* NumberFormattingObject::playerToplevel()
{
    return static_cast<PlayerToplevel*>(toplevel());
}

} // namespace tvmplus
