// player/sensors/natives/GameInputRegistry.cpp: the registered GameInput
// objects, the announcements of the game-input pass, and the script
// objects that devices and controls keep.
#include "player/sensors/natives/GameInputRegistry.h"

#include "gen/platform/PlatformBlock.h"
#include "platform/ios/gameinput/CTGameInputControl.h"
#include "platform/ios/gameinput/CTGameInputDevice.h"
#include "platform/ios/gameinput/ScriptPeer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/events/natives/ListenerErrors.h"
#include "player/sensors/natives/GameInputObjects.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <memory>

namespace tvmplus {

namespace {

// What a device or control keeps of its script object: a root and a
// counted reference; going, it cuts the object's pointer back.
template <class Object> class HeldPeer final : public ScriptPeer {
public:
    HeldPeer(Object* object, VHgc::GC* gc)
        : m_object(object)
        , m_root(std::make_unique<VHgc::GCRoot>(gc, &m_object, sizeof m_object))
    {
        retainCounted(object);
    }
    ~HeldPeer() override
    {
        cut(m_object);
        m_root.reset();
        // May free the object: the last thing done here.
        releaseCounted(m_object);
    }
    Object* object() const { return m_object; }

private:
    static void cut(GameInputDeviceObject* object) { object->setDevice(nullptr); }
    static void cut(GameInputControlObject* object) { object->setControl(nullptr); }

    Object* m_object;
    std::unique_ptr<VHgc::GCRoot> m_root;
};

// Objects held for the length of an announcement.
class HeldDuring {
public:
    HeldDuring(VHgc::GC* gc, std::vector<GameInputObject*> objects)
        : m_objects(std::move(objects))
        , m_root(gc, m_objects.data(), m_objects.size() * sizeof(GameInputObject*))
    {
        for (GameInputObject* object : m_objects)
            retainCounted(object);
    }
    ~HeldDuring()
    {
        m_root.destroy();
        for (GameInputObject* object : m_objects)
            releaseCounted(object);
    }
    const std::vector<GameInputObject*>& objects() const { return m_objects; }

private:
    std::vector<GameInputObject*> m_objects;
    VHgc::GCRoot m_root;
};

} // namespace

ScriptObject* newPlatformObject(ScriptObject* like, int32_t classNumber)
{
    auto* toplevel = static_cast<PlayerToplevel*>(like->toplevel());
    ScriptObject* made = nullptr;
    reportingListenerErrors(PlayerTvmCore::of(like->core()), like, [&] {
        ClassClosure* type = toplevel->platformClass(classNumber);
        Atom argv[1] = { type->toAtom() };
        made = atomPointer<ScriptObject>(type->construct(0, argv));
    });
    return made;
}

GameInputDeviceObject* scriptObjectOf(CTGameInputDevice& device)
{
    auto* peer = static_cast<HeldPeer<GameInputDeviceObject>*>(device.scriptPeer());
    return peer ? peer->object() : nullptr;
}

GameInputControlObject* scriptObjectOf(CTGameInputControl& control, ScriptObject* like)
{
    if (auto* peer = static_cast<HeldPeer<GameInputControlObject>*>(control.scriptPeer()))
        return peer->object();
    if (!like)
        return nullptr;
    auto* made = static_cast<GameInputControlObject*>(
        newPlatformObject(like, platformlib::classes::GameInputControl));
    if (!made)
        return nullptr;
    made->setControl(&control);
    control.setScriptPeer(std::make_unique<HeldPeer<GameInputControlObject>>(made, made->gc()));
    return made;
}

// --- The registry ----------------------------------------------------------------------------

GameInputRegistry::~GameInputRegistry()
{
    for (GameInputObject* object : m_registered)
        object->forgetRegistry();
}

GameInputRegistry* GameInputRegistry::of(CTGameInput& manager)
{
    if (!manager.announcer())
        manager.setAnnouncer(std::make_unique<GameInputRegistry>());
    // Another announcer (a test's) keeps the script side out.
    return dynamic_cast<GameInputRegistry*>(manager.announcer());
}

void GameInputRegistry::add(GameInputObject* object)
{
    m_registered.push_back(object);
}

void GameInputRegistry::remove(GameInputObject* object)
{
    auto found = std::find(m_registered.begin(), m_registered.end(), object);
    if (found != m_registered.end())
        m_registered.erase(found);
}

void GameInputRegistry::deviceAdded(CTGameInputDevice& device)
{
    // Nobody to tell: the device gets its object when it is asked for.
    GameInputObject* first = firstRegistered();
    if (!first)
        return;
    auto* made = static_cast<GameInputDeviceObject*>(
        newPlatformObject(first, platformlib::classes::GameInputDevice));
    if (!made)
        return;
    made->setDevice(&device);
    device.setScriptPeer(std::make_unique<HeldPeer<GameInputDeviceObject>>(made, made->gc()));
    announce("deviceAdded", made);
}

void GameInputRegistry::deviceRemoved(CTGameInputDevice& device)
{
    // The device keeps its object until the announcement is over.
    announce("deviceRemoved", scriptObjectOf(device));
}

void GameInputRegistry::controlChanged(CTGameInputControl& control)
{
    // Only a control that script code asked for has listeners.
    if (GameInputControlObject* object = scriptObjectOf(control, nullptr))
        object->dispatchChange();
}

void GameInputRegistry::announce(const char* type, GameInputDeviceObject* device)
{
    if (m_registered.empty())
        return;
    HeldDuring held(m_registered.front()->gc(), m_registered);
    for (GameInputObject* object : held.objects()) {
        String* name = object->core()->internStringLatin1(type);
        object->dispatchGameInputEvent(name, false, false, device);
    }
}

} // namespace tvmplus
