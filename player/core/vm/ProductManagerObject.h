// player/core/vm/ProductManagerObject.h
//
// ProductManagerObject: an instance of korvath.utils.ProductManager, the
// native half: an event dispatcher that keeps the "shared" flag its
// constructor was given. Nothing is installed, running, downloaded or
// launched on this platform. ProductManagerClass answers whether the
// player allows the class at all.
#pragma once

#include "player/events/natives/EventClasses.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class String;

class ProductManagerObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;

    // --- Natives ------------------------------------------------------------
    // Keeps shared; the name is not used.
    void ctor(String* name, bool shared);
    bool getRunning() { return false; }
    bool getInstalled() { return false; }
    String* getInstalledVersion() { return nullptr; }
    bool launch(String*) { return false; }
    bool doDownload(String*, String*) { return false; }
    bool doSelfUpgrade(String*) { return false; }

    bool isShared() const { return m_shared; }

private:
    bool m_shared = false;
};

class ProductManagerClass final : public EventDispatcherClass {
public:
    using InstanceType = ProductManagerObject;
    explicit ProductManagerClass(VTable* cvtable)
        : EventDispatcherClass(cvtable)
    {
    }

    // --- Natives ------------------------------------------------------------
    // Unless the player restricts the class (CorePlayer::restrictsProductManager).
    bool getIsAllowed();
};

} // namespace tvmplus
