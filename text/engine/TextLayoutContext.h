// text/engine/TextLayoutContext.h
//
// TextLayoutContext: the one connection of the process to the font engine,
// shared by the text-block engine, the device-font layer and the glyph
// renderers. It owns the engine context (the font manager, which keeps
// every installed font it opened, and the fallback registry with the
// default chains), the allocator interface the engine allocates through
// (the runtime's FixedMalloc), the built-in fallback font, and a memory
// listener that purges the engine's caches when the heap asks for memory.
//
// TextEngineLock serialises every use of the engine's shared state. It is
// not re-entrant: a thread holding it must not take it again. The memory
// listener only ever tries it, so a purge never waits for a layout.
//
// Invariants:
//  1. At most one context exists; get() makes it on first use and later
//     calls return the same one until destroy().
//  2. The busy flag is clear whenever no TextEngineLock holds the lock.
#pragma once

#include "text/fonts/FallbackIterator.h"
#include "text/fonts/FontEngine.h"

#include <cstdint>
#include <vector>

namespace tvmplus {
class Toplevel;
}

namespace fontengine {
struct FontManager;
struct FontInstance;
struct FontFileAccessor;
} // namespace fontengine

// What holds engine data made through the context's allocator and must
// let it go before the context does (a collected object may outlive it).
class TextLayoutDependent {
public:
    virtual void layoutContextGone() = 0;

protected:
    ~TextLayoutDependent() = default;
};

class TextLayoutContext {
public:
    // The context, made on first use. toplevel raises the errors of its
    // creation (null: the thread's entered core).
    static TextLayoutContext* get(tvmplus::Toplevel* toplevel = nullptr);
    // The context if one exists, without making it.
    static TextLayoutContext* current();
    // At player shutdown: everything the context holds goes.
    static void destroy();

    // The built-in fallback font, opened on first use.
    fontengine::FontInstance* defaultFont(tvmplus::Toplevel* toplevel = nullptr);

    // The device-font provider: the installed family (UTF-16) in that
    // style, opened once and kept by the engine context; null when the
    // host has no such font.
    fontengine::FontInstance* findDeviceFont(const char16_t* family, uint32_t length, bool bold, bool italic);
    fontengine::FontInstance* findDeviceFont(const char* familyUtf8, bool bold, bool italic);

    fontengine::FallbackRegistry* fallbackRegistry() const { return m_fallbacks; }
    // destroy() tells each dependent first, while the allocator still works.
    void addDependent(TextLayoutDependent* dependent);
    void removeDependent(TextLayoutDependent* dependent);
    fontengine::FontAllocator* allocator() { return &m_allocator.base; }

    // The heap's status changed: a request to free memory purges the
    // engine's caches, unless someone holds the engine lock.
    void memoryStatusChanged(int32_t oldStatus, int32_t newStatus);
    // Purges so far (tests see whether a notice purged).
    uint32_t purgeCount() const { return m_purges; }

    TextLayoutContext(const TextLayoutContext&) = delete;
    TextLayoutContext& operator=(const TextLayoutContext&) = delete;

private:
    // The four callbacks the engine allocates through, and the feature
    // switches its query answers (numbers 0 to 3, all on).
    struct Allocator {
        fontengine::FontAllocator base;
        int32_t features[4];
    };
    class MemoryListener;

    TextLayoutContext();
    ~TextLayoutContext();
    void create(tvmplus::Toplevel* toplevel);

    Allocator m_allocator {};
    fontengine::FontManager* m_manager = nullptr;
    fontengine::FallbackRegistry* m_fallbacks = nullptr;
    fontengine::FallbackOwner m_fallbackOwner {};
    fontengine::FontFileAccessor* m_defaultAccessor = nullptr;
    fontengine::FontInstance* m_defaultFont = nullptr;
    MemoryListener* m_listener = nullptr;
    uint32_t m_purges = 0;
    std::vector<TextLayoutDependent*> m_dependents;
};

// A scoped hold of the text engine lock. The blocking form waits until the
// lock is free; the try form gives up at once when it is busy (acquired()
// then answers false and the destructor does nothing).
class TextEngineLock {
public:
    enum Mode { kBlocking, kTry };
    explicit TextEngineLock(Mode mode = kBlocking);
    ~TextEngineLock();
    TextEngineLock(const TextEngineLock&) = delete;
    TextEngineLock& operator=(const TextEngineLock&) = delete;
    bool acquired() const { return m_acquired; }

private:
    bool m_acquired = false;
};

// The script error of a font-engine error code: 0 for kind 0 (none), 1000
// (out of memory) for kind 1, 2161 (an internal layout error) otherwise.
int32_t layoutErrorId(uint32_t code);
// Raises Error with that id (nothing for 0).
void reportLayoutError(tvmplus::Toplevel* toplevel, uint32_t code);

struct RotatedPoint {
    int32_t x;
    int32_t y;
    bool operator==(const RotatedPoint&) const = default;
};
// The offset (dx, dy) from the origin turned by a rotation code (code c is
// a clockwise turn of (360 - 90c) mod 360 degrees; codes wrap modulo 4).
RotatedPoint rotatePoint(int32_t originX, int32_t originY, int32_t rotationCode, int32_t dx, int32_t dy);

// Appends the owning definition of font to owners unless the font is a
// device font, has no owner, or its owner is already listed.
void collectFontOwner(std::vector<const void*>& owners, fontengine::FontInstance* font);
