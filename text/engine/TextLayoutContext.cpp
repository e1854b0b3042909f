// text/engine/TextLayoutContext.cpp
#include "text/engine/TextLayoutContext.h"

#include "runtime/gc/FixedAlloc.h"
#include "runtime/gc/FixedMalloc.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/OOMListener.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "text/fonts/FontFile.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/FontManager.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

using namespace fontengine;

namespace {

// Manages the process's connection to the font engine: it is made on first request, allocates
// through the runtime's heap, opens fonts and is torn down in a fixed order. The allocator is set
// up first because the font manager and the fallback registry are both made through it. Fallback
// lookups come back through the current context, and memory notices purge the manager's caches.
// Engine failures travel as status codes that end as script errors or null results. Of the
// context's methods, only the memory notice takes the engine lock itself.
constexpr int32_t kOutOfMemory = 1000;
constexpr int32_t kLayoutFailed = 2161;

TextLayoutContext* g_context = nullptr;

// The engine lock: a mutex guarding the busy flag, and a condition that
// blocking takers wait on while it is set.
std::mutex g_lockMutex;
std::condition_variable g_lockFree;
bool g_lockBusy = false;

// The runtime's FixedMalloc: size classes up to 2016 bytes, large blocks
// beyond (it decides which by size); a failure is a null result.
void* fixedAlloc(FontAllocator*, size_t size)
{
    // A request for zero bytes is raised to one, so a null result means failure and not an empty
    // block.
    VHgc::FixedMalloc* heap = VHgc::FixedMalloc::instance();
    return heap ? heap->alloc(std::max<size_t>(size, 1), VHgc::FixedAlloc::kCanFail) : nullptr;
}

void fixedFree(FontAllocator*, void* block)
{
    if (block)
        if (VHgc::FixedMalloc* heap = VHgc::FixedMalloc::instance())
            heap->free(block);
}

void* fixedRealloc(FontAllocator* allocator, void* block, size_t size)
{
    if (!block)
        return fixedAlloc(allocator, size);
    VHgc::FixedMalloc* heap = VHgc::FixedMalloc::instance();
    // The new block is obtained before the old one is freed, so on failure the caller still owns
    // the old block with its contents. Success always moves the data, even when shrinking.
    void* grown = fixedAlloc(allocator, size);
    if (!grown || !heap)
        return nullptr;
    // The smaller size bounds the copy: growing from 64 to 100 bytes copies 64, shrinking from 64
    // to 16 copies 16.
    std::memcpy(grown, block, std::min(heap->size(block), size));
    heap->free(block);
    return grown;
}

int32_t featureQuery(FontAllocator* allocator, int32_t feature)
{
    // The allocator record leads with the FontAllocator; the switches follow.
    struct View {
        // This must mirror the layout of the context's private Allocator record, since the engine
        // passes back only the address of its first member. A change to one needs the same change
        // in the other.
        FontAllocator base;
        int32_t features[4];
    };
    const auto* view = reinterpret_cast<const View*>(allocator);
    return feature >= 0 && feature < 4 ? view->features[feature] : 0;
}

// The fallback registry's font opener: the engine context's device fonts.
FontInstance* openFallback(FallbackOwner*, FontAllocator*, uint32_t*, const PlatformFontName* name, void*)
{
    // get() sets the global context only after create() has finished, so a lookup made during
    // creation finds no font.
    TextLayoutContext* context = TextLayoutContext::current();
    return context && name ? context->findDeviceFont(name->characters, name->length, name->bold, name->italic)
                           : nullptr;
}

std::u16string utf16Of(const char* utf8)
{
    std::u16string out;
    for (const auto* s = reinterpret_cast<const unsigned char*>(utf8); *s;) {
        uint32_t c = *s++;
        // The lead byte tells how many continuation bytes follow. A stray continuation byte (0x80
        // to 0xBF) yields 0 here and is rejected by the next test, as are lead bytes from 0xF8 up.
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (c >= 0x80 && (more == 0 || c >= 0xF8))
            return {}; // not UTF-8: no family has such a name
        // Keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
        // followers. For C3 A9, C3 leaves 3, and 3 << 6 | 0x29 gives U+00E9.
        c &= more ? 0x3Fu >> more : 0xFFu;
        for (; more > 0; --more) {
            // The terminating zero fails this test too, so a sequence cut short never reads past
            // the end of the string.
            if ((*s & 0xC0) != 0x80)
                return {};
            c = (c << 6) | (*s++ & 0x3Fu);
        }
        if (c >= 0x10000) {
            // Code points beyond 16 bits become a surrogate pair: U+1F600 less 0x10000 is 0xF600,
            // giving D83D and DE00.
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

} // namespace

// Passes heap notices on to the context. It holds a plain pointer to its owner, which unregisters
// and deletes it before letting go of anything else.
class TextLayoutContext::MemoryListener final : public VHgc::OOMListener {
public:
    explicit MemoryListener(TextLayoutContext* owner)
        : m_owner(owner)
    {
    }
    void memoryStatusChange(VHgc::MemoryStatus oldStatus, VHgc::MemoryStatus newStatus) override
    {
        m_owner->memoryStatusChanged(int32_t(oldStatus), int32_t(newStatus));
    }

private:
    TextLayoutContext* m_owner;
};

TextLayoutContext::TextLayoutContext() = default;

void TextLayoutContext::create(tvmplus::Toplevel* toplevel)
{
    // 1-3. The allocator interface: every feature on. Without a runtime
    // heap (tools) the engine's own C-heap allocator stands in.
    std::fill(std::begin(m_allocator.features), std::end(m_allocator.features), 1);
    if (VHgc::FixedMalloc::instance())
        m_allocator.base = { fixedAlloc, fixedRealloc, fixedFree, featureQuery };
    else
        m_allocator.base = *fontHeapAllocator();
    // 4. The engine context: the device-font cache.
    FontStatus status = 0;
    m_manager = fontManagerCreate(allocator(), &status);
    // 5. Told of memory pressure.
    m_listener = new MemoryListener(this);
    if (VHgc::GCHeap* heap = VHgc::GCHeap::instance())
        heap->addOOMListener(m_listener);
    // 6. The layout side: fallbacks opened through this context.
    m_fallbackOwner.open = openFallback;
    // The registry is attempted only if the manager was made, so the status reported below is that
    // of the first failure.
    if (!fontFailed(&status))
        m_fallbacks = fallbackCreate(allocator(), &status, &m_fallbackOwner);
    reportLayoutError(toplevel, status);
    // 7. The device-font layer's default fallback chains.
    fallbackInstallDefaults(m_fallbacks);
}

TextLayoutContext::~TextLayoutContext()
{
    // The listener goes first, so that no memory notice reaches a manager that is being destroyed.
    if (m_listener) {
        if (VHgc::GCHeap* heap = VHgc::GCHeap::instance())
            heap->removeOOMListener(m_listener);
        delete m_listener;
    }
    if (m_fallbacks)
        fallbackDestroy(m_fallbacks);
    // The font is closed before the file accessor it was opened on, and the manager goes last.
    if (m_defaultFont)
        fontClose(m_defaultFont);
    fontFileDestroy(m_defaultAccessor);
    if (m_manager)
        fontManagerDestroy(m_manager);
}

TextLayoutContext* TextLayoutContext::get(tvmplus::Toplevel* toplevel)
{
    if (!g_context) {
        // A creation error goes on to the script; the half-made context
        // goes with it.
        struct Pending {
            TextLayoutContext* context = new TextLayoutContext();
            ~Pending() { delete context; }
        } pending;
        pending.context->create(toplevel);
        // The exchange leaves pending empty, so its destructor deletes nothing. The global is set
        // only after creation succeeds; after a failure the next call starts afresh.
        g_context = std::exchange(pending.context, nullptr);
    }
    return g_context;
}

TextLayoutContext* TextLayoutContext::current()
{
    return g_context;
}

void TextLayoutContext::destroy()
{
    TextLayoutContext* context = g_context;
    // Cleared before the dependents are told, so current() answers null to them. Each must take
    // itself out through removeDependent on this context, or the loop below would not end. The
    // loop looks at the back anew each time because the list shrinks during the call.
    g_context = nullptr;
    if (context) {
        // Each dependent lets go of its data and removes itself.
        while (!context->m_dependents.empty())
            context->m_dependents.back()->layoutContextGone();
    }
    delete context;
}

void TextLayoutContext::addDependent(TextLayoutDependent* dependent)
{
    m_dependents.push_back(dependent);
}

void TextLayoutContext::removeDependent(TextLayoutDependent* dependent)
{
    // Removes all entries equal to the pointer; one that is not listed changes nothing.
    std::erase(m_dependents, dependent);
}

FontInstance* TextLayoutContext::defaultFont(tvmplus::Toplevel* toplevel)
{
    if (!m_defaultFont) {
        FontStatus status = 0;
        // The accessor is kept even if opening the font fails, so a later call retries only the
        // open.
        if (!m_defaultAccessor)
            m_defaultAccessor = fontFileBuiltIn(allocator(), &status);
        if (m_defaultAccessor && !fontFailed(&status))
            m_defaultFont = fontOpenDefault(allocator(), &status, m_defaultAccessor, 0);
        // A font returned along with an error is closed and forgotten; keeping it would make later
        // calls hand it out as good.
        if (fontFailed(&status) && m_defaultFont) {
            fontClose(m_defaultFont);
            m_defaultFont = nullptr;
        }
        reportLayoutError(toplevel, status);
    }
    return m_defaultFont;
}

FontInstance* TextLayoutContext::findDeviceFont(
    const char16_t* family, uint32_t length, bool bold, bool italic)
{
    if (!m_manager || !family || length == 0)
        return nullptr;
    const PlatformFontName name = { family, length, bold ? 1u : 0u, italic ? 1u : 0u };
    FontStatus status = 0;
    FontInstance* font = fontManagerOpen(&status, m_manager, &name);
    // Unlike defaultFont, this raises no script error: the status is dropped and the caller sees
    // only null.
    return fontFailed(&status) ? nullptr : font;
}

FontInstance* TextLayoutContext::findDeviceFont(const char* familyUtf8, bool bold, bool italic)
{
    if (!familyUtf8)
        return nullptr;
    const std::u16string family = utf16Of(familyUtf8);
    // A name that is not valid UTF-8 converts to an empty string, which the other overload answers
    // with null.
    return findDeviceFont(family.data(), uint32_t(family.size()), bold, italic);
}

void TextLayoutContext::memoryStatusChanged(int32_t, int32_t newStatus)
{
    if (newStatus != int32_t(VHgc::MemoryStatus::FreeMemoryRequest))
        return;
    // The engine allocates through the same heap, so a notice may arrive on a thread already
    // holding the lock; a blocking take would then wait for itself. A skipped purge is not queued
    // for later.
    TextEngineLock hold(TextEngineLock::kTry);
    if (!hold.acquired())
        return;
    if (m_manager)
        fontManagerFlushCaches(m_manager);
    ++m_purges;
}

TextEngineLock::TextEngineLock(Mode mode)
{
    // The mutex covers only the look at the flag and is released when the constructor returns; the
    // flag carries the hold. A try therefore never waits for the whole length of another's hold.
    std::unique_lock<std::mutex> guard(g_lockMutex);
    if (g_lockBusy) {
        if (mode == kTry)
            return;
        // The condition is tested again on waking, since a wake-up may be spurious or another
        // taker may have set the flag first.
        g_lockFree.wait(guard, [] { return !g_lockBusy; });
    }
    g_lockBusy = true;
    m_acquired = true;
}

TextEngineLock::~TextEngineLock()
{
    // A failed try must not clear the flag, which belongs to another holder.
    if (!m_acquired)
        return;
    {
        std::lock_guard<std::mutex> guard(g_lockMutex);
        g_lockBusy = false;
    }
    // One waiter is enough to wake, as only one can take the lock; its own release wakes the next.
    g_lockFree.notify_one();
}

int32_t layoutErrorId(uint32_t code)
{
    const FontErrorKind kind = fontErrorKind(code);
    return kind == 0 ? 0 : kind == FontErrorNoMemory ? kOutOfMemory : kLayoutFailed;
}

void reportLayoutError(tvmplus::Toplevel* toplevel, uint32_t code)
{
    if (const int32_t id = layoutErrorId(code))
        tvmplus::raiseScriptError(toplevel, tvmplus::ScriptErrorClass::Error, id);
}

RotatedPoint rotatePoint(int32_t originX, int32_t originY, int32_t rotationCode, int32_t dx, int32_t dy)
{
    // Wrapping sums, as the engine's 32-bit positions do.
    auto add = [](int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); };
    auto sub = [](int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); };
    // From origin (100, 50), the offset (10, 3) gives (97, 60) for code 1, (90, 47) for code 2 and
    // (103, 40) for code 3.
    switch (uint32_t(rotationCode) & 3) {
    case 1:
        return { sub(originX, dy), add(originY, dx) };
    case 2:
        return { sub(originX, dx), sub(originY, dy) };
    case 3:
        return { add(originX, dy), sub(originY, dx) };
    default:
        return { add(originX, dx), add(originY, dy) };
    }
}

void collectFontOwner(std::vector<const void*>& owners, FontInstance* font)
{
    if (!font || fontIsPlatformFont(font))
        return;
    const void* owner = fontGetClientData(font);
    // Owners are compared by address, and the list keeps the order in which they were first met.
    if (!owner || std::find(owners.begin(), owners.end(), owner) != owners.end())
        return;
    owners.push_back(owner);
}
