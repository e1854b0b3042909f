// platform/api/extensions/host/NativeExtension.cpp
#include "platform/api/extensions/host/NativeExtension.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace extensions {

namespace {

// Names longer than this are told apart by their first 120 bytes only.
constexpr size_t kSymbolCompareBytes = 120;

// The lock covers the table. The table pointer is null until the first registration and again
// after a release, so each user of it tests for that.
struct Globals {
    std::mutex lock;
    std::unique_ptr<std::map<std::string, std::unique_ptr<NativeExtension>>> table;
    const VREStaticSymbol* symbols = nullptr;
    bool (*hideSource)() = nullptr;
    // Empty means not read yet, which keeps a cached false apart from a switch never asked for.
    std::optional<bool> hide;
};

Globals& globals()
{
    static Globals g;
    return g;
}

} // namespace

NativeExtension::NativeExtension(std::string id, std::string directory, bool appDeployed,
    std::string nativeLibrary, std::string initializerName, std::string finalizerName)
    : m_id(std::move(id))
    , m_directory(std::move(directory))
    , m_appDeployed(appDeployed)
    , m_nativeLibrary(std::move(nativeLibrary))
    , m_initializerName(std::move(initializerName))
    , m_finalizerName(std::move(finalizerName))
{
}

// Without a context initializer neither output is written, so the caller must set count to 0 and
// functions to null beforehand.
void NativeExtension::callContextInitializer(
    const char* ctxType, VREContext ctx, uint32_t* count, const VRENamedFunction** functions)
{
    if (m_contextInitializer)
        m_contextInitializer(
            m_extensionData, reinterpret_cast<const uint8_t*>(ctxType), ctx, count, functions);
}

void NativeExtension::callContextFinalizer(VREContext ctx)
{
    if (m_contextFinalizer)
        m_contextFinalizer(ctx);
}

bool NativeExtension::initialize()
{
    if (VREInitializer initializer = resolveInitializer())
        initializer(&m_extensionData, &m_contextInitializer, &m_contextFinalizer);
    // The state is set even when no initializer was found; otherwise each context creation would
    // search for it again.
    m_state = 1;
    return true;
}

void NativeExtension::finalize()
{
    if (VREFinalizer finalizer = resolveFinalizer())
        finalizer(m_extensionData);
}

void (*NativeExtension::resolve(const std::string& name) const)(void)
{
    // An empty name means the extension has no such entry point. It must stop here, or with hiding
    // on the search would go ahead for the id followed by a bare "_".
    if (name.empty())
        return nullptr;
    // With hiding on, id "a.b" and name "Init" are looked up as "a.b_Init"; with it off, as
    // "Init".
    return findStaticExtensionSymbol(hideExtensionSymbols() ? m_id + "_" + name : name);
}

VREInitializer NativeExtension::resolveInitializer() const
{
    // The symbol table stores all functions under one plain type, so the pointer has to be cast
    // back to its real signature before it is called.
    return reinterpret_cast<VREInitializer>(resolve(m_initializerName));
}

VREFinalizer NativeExtension::resolveFinalizer() const
{
    return reinterpret_cast<VREFinalizer>(resolve(m_finalizerName));
}

NativeExtension* registerExtension(const std::string& id, const std::string& directory, bool appDeployed,
    const std::string& nativeLibrary, const std::string& initializerName, const std::string& finalizerName)
{
    Globals& g = globals();
    std::lock_guard<std::mutex> hold(g.lock);
    if (!g.table)
        g.table = std::make_unique<std::map<std::string, std::unique_ptr<NativeExtension>>>();
    // A second package of the same id is ignored.
    auto [at, added] = g.table->try_emplace(id);
    if (!added)
        return nullptr;
    // The new map entry holds null until this assignment. The lock is still held, so no lookup can
    // see it in that state.
    at->second = std::make_unique<NativeExtension>(
        id, directory, appDeployed, nativeLibrary, initializerName, finalizerName);
    return at->second.get();
}

NativeExtension* findExtension(const std::string& id)
{
    Globals& g = globals();
    std::lock_guard<std::mutex> hold(g.lock);
    if (!g.table)
        return nullptr;
    const auto found = g.table->find(id);
    // The table keeps ownership. The pointer stays good after the lock is dropped, until
    // releaseExtensionTable.
    return found == g.table->end() ? nullptr : found->second.get();
}

void ensureExtensionInitialized(NativeExtension* extension)
{
    if (extension && !extension->initialized())
        extension->initialize();
}

void releaseExtensionTable()
{
    Globals& g = globals();
    std::lock_guard<std::mutex> hold(g.lock);
    // Contexts keep plain pointers to these records, and disposing one reads its record, so they
    // must be disposed before this. A later registration starts a new table.
    g.table.reset();
}

void setStaticExtensionSymbols(const VREStaticSymbol* symbols)
{
    // The array is kept by pointer, not copied, so it must outlive each lookup.
    globals().symbols = symbols;
}

void (*findStaticExtensionSymbol(const std::string& symbol))(void)
{
    const VREStaticSymbol* entry = globals().symbols;
    // With no table installed the loop ends at once. The comparison stops at the terminator, so
    // shorter names must match whole; two that differ only after byte 120 both give the earlier
    // entry.
    for (; entry && entry->name; ++entry)
        if (std::strncmp(entry->name, symbol.c_str(), kSymbolCompareBytes) == 0)
            return entry->function;
    return nullptr;
}

void setHideExtensionSymbolsSource(bool (*source)())
{
    globals().hideSource = source;
}

bool hideExtensionSymbols()
{
    Globals& g = globals();
    if (!g.hide)
        g.hide = g.hideSource ? g.hideSource() : false;
    return *g.hide;
}

void forgetHideExtensionSymbols()
{
    globals().hide.reset();
}

} // namespace extensions
