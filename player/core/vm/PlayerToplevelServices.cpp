// player/core/vm/PlayerToplevelServices.cpp: the objects a toplevel keeps
// and random bytes.
#include "player/core/vm/PlayerToplevel.h"

#include <cstdint>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/errors/ErrorIds.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/PlatformObjectFactory.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "render/3d/random/SecureRandomSource.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/gc/platform/PlatformServices.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

namespace {

// Serves three separate needs of a toplevel: holding script objects, handing random bytes to
// script, and reaching the platform's object factory. Objects are held either in a list of atoms
// or in a single weak slot, and the two do not affect each other. The platform object makers share
// one factory lookup and give null when it finds none.
constexpr uint32_t kMaxRandomBytes = 1024;
constexpr int32_t kRandomTooMany = 2004;
constexpr int32_t kOperationFailed = 3699;

} // namespace

// --- Kept objects -------------------------------------------------------------

void PlayerToplevel::trackObject(ScriptObject* object)
{
    if (object)
        m_tracked.add(object->toAtom());
}

// Takes out the first matching entry only. An object tracked twice has two entries and needs two
// calls, and a removal changes the indices trackedObjectAt takes.
void PlayerToplevel::untrackObject(ScriptObject* object)
{
    if (!object)
        return;
    const Atom atom = object->toAtom();
    for (uint32_t i = 0; i < m_tracked.length(); ++i)
        if (m_tracked.get(i) == atom) {
            m_tracked.removeAt(i);
            return;
        }
}

ScriptObject* PlayerToplevel::trackedObjectAt(uint32_t index) const
{
    return atomPointer<ScriptObject>(m_tracked.get(index));
}

// Null when nothing was set or when the object has since been collected, as the slot does not keep
// it alive.
ScriptObject* PlayerToplevel::getTrackedObject() const
{
    return m_trackedObject ? static_cast<ScriptObject*>(m_trackedObject->get()) : nullptr;
}

void PlayerToplevel::setTrackedObject(ScriptObject* object)
{
    VHgc::GCWeakRef* weak = object ? VHgc::GC::getWeakRef(object) : nullptr;
    // The slot is a collected pointer inside a collected object, so it is stored through the
    // barrier to let a running mark see the new value. A null object clears it.
    core()->gc()->writeBarrier(this, &m_trackedObject, weak);
}

// --- Random bytes ---------------------------------------------------------------

Atom PlayerToplevel::generateRandomBytes(uint32_t count)
{
    if (count == 0)
        return kNullObjectAtom;
    // The stack buffer has exactly this size, so the check must come before the fill: 1024 bytes
    // pass, 1025 raise the error.
    if (count > kMaxRandomBytes)
        throwError(kRandomTooMany);
    uint8_t buffer[kMaxRandomBytes];
    SecureRandomSource* source = createSecureRandomSource();
    const int32_t filled = source->fill(buffer, count);
    // Released before the result is tested, so the failing path gives the source back too.
    source->release();
    if (filled != SecureRandomSource::kFilled)
        throwError(kOperationFailed);
    Atom argv[1] = { kUndefinedAtom };
    const Atom made = builtinClass(builtinlib::classes::ByteArray)->construct(0, argv);
    auto* bytes = static_cast<ByteArrayObject*>(atomPointer<ScriptObject>(made));
    bytes->store().write(buffer, count);
    // Script then reads the new array from its first byte.
    bytes->setPosition(0);
    return made;
}

// --- Platform objects -------------------------------------------------------------

PlatformObjectFactory* PlayerToplevel::platformFactory()
{
    // A factory set on this toplevel wins over the player's. Setting a null one brings the
    // player's back into use.
    if (m_platformFactory)
        return m_platformFactory.get();
    PlayerTvmCore* core = playerCore();
    CorePlayer* player = core ? core->player() : nullptr;
    return player ? player->platformFactory() : nullptr;
}

void PlayerToplevel::setPlatformFactory(std::unique_ptr<PlatformObjectFactory> factory)
{
    m_platformFactory = std::move(factory);
}

Clipboard* PlayerToplevel::newPlatformClipboard(ClipboardObject* owner, bool privatePasteboard)
{
    PlatformObjectFactory* factory = platformFactory();
    return factory ? factory->newClipboard(owner, privatePasteboard) : nullptr;
}

CursorComponent* PlayerToplevel::newPlatformCursorManager()
{
    PlatformObjectFactory* factory = platformFactory();
    return factory ? factory->newCursorManager() : nullptr;
}

DatagramSocketImpl* PlayerToplevel::newPlatformDatagramSocket(DatagramSocketObject* owner)
{
    PlatformObjectFactory* factory = platformFactory();
    return factory ? factory->newDatagramSocket(owner) : nullptr;
}

} // namespace tvmplus
