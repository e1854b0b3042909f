// player/input/natives/MultitouchClass.cpp: the static natives of
// vexa.ui.Multitouch. Where the platform's multitouch query answers true
// the base player's operations serve; otherwise the player's own, which
// the platform's player overrides.
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/input/TouchInput.h"
#include "player/input/natives/InputClasses.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"

namespace tvmplus {

namespace {

// The names of MultitouchInputMode and the player's modes.
constexpr EnumNameRow kInputModes[] = { { "none", TouchState::kNone }, { "gesture", TouchState::kGesture },
    { "touchPoint", TouchState::kTouchPoint }, { nullptr, 0 } };
constexpr uint32_t kTouchPointBit = TouchState::kTouchPoint;
constexpr uint32_t kGestureBit = TouchState::kGesture;
// Where the multitouch query answers true.
constexpr int32_t kQueriedTouchPoints = 5;

PlayerToplevel* playerToplevel(ScriptObject* object)
{
    return static_cast<PlayerToplevel*>(object->toplevel());
}

// Touch and gesture events reach only the main player.
bool supportsMode(CorePlayer* player, uint32_t bit)
{
    if (!player || player->primordialPlayer() != player)
        return false;
    return (player->supportedInputModes() & bit) != 0 || player->multitouchQuery();
}

} // namespace

String* MultitouchClass::getInputMode()
{
    CorePlayer* player = inputPlayerOf(this);
    const int32_t mode = player ? int32_t(player->getInputMode()) : 0;
    for (const EnumNameRow* row = kInputModes; row->name; ++row)
        if (row->value == mode)
            return core()->internStringLatin1(row->name);
    return core()->internStringLatin1("none");
}

void MultitouchClass::setInputMode(String* value)
{
    const int32_t mode = playerToplevel(this)->enumArgumentValue(kInputModes, "inputMode", value);
    CorePlayer* player = inputPlayerOf(this);
    if (!player || uint32_t(mode) == player->getInputMode())
        return;
    if (player->multitouchQuery()) {
        player->CorePlayer::setInputMode(uint32_t(mode));
        return;
    }
    // A refused mode leaves mode none.
    player->setInputMode(0);
    player->setInputMode(uint32_t(mode));
}

bool MultitouchClass::getSupportsTouchEvents()
{
    return supportsMode(inputPlayerOf(this), kTouchPointBit);
}

bool MultitouchClass::getSupportsGestureEvents()
{
    return supportsMode(inputPlayerOf(this), kGestureBit);
}

ScriptObject* MultitouchClass::getSupportedGestures()
{
    CorePlayer* player = inputPlayerOf(this);
    if (!player)
        return nullptr;
    std::vector<std::string> names;
    const bool any = player->multitouchQuery() ? player->CorePlayer::getSupportedGestures(&names)
                                               : player->getSupportedGestures(&names);
    if (!any)
        return nullptr;
    Toplevel* top = toplevel();
    auto* vectorClass = static_cast<VectorClass*>(top->builtinClass(builtinlib::classes::Vector));
    auto* vector = static_cast<ObjectVectorObject*>(
        vectorClass->newTypedVector(top->builtinClass(builtinlib::classes::String), 0));
    for (const std::string& name : names) {
        Atom value[1] = { core()->internStringLatin1(name.c_str())->toAtom() };
        vector->push(value, 1);
    }
    return vector;
}

int32_t MultitouchClass::getMaxTouchPoints()
{
    CorePlayer* player = inputPlayerOf(this);
    if (!player)
        return 0;
    return player->multitouchQuery() ? kQueriedTouchPoints : player->getMaxTouchPoints();
}

bool MultitouchClass::getMapTouchToMouse()
{
    CorePlayer* player = inputPlayerOf(this);
    return !player || player->touch().mapTouchToMouse;
}

void MultitouchClass::setMapTouchToMouse(bool value)
{
    if (CorePlayer* player = inputPlayerOf(this))
        player->touch().mapTouchToMouse = value;
}

} // namespace tvmplus
