// platform/api/extensions/host/NativeExtension.h
//
// NativeExtension: one registered native extension, in the process-wide
// extension table: its id, its directory (URL text for an application-
// deployed one, else a path), the names of its entry points and, once
// initialized, what its initializer handed back. The entry points are found
// by name in the table of symbols the application carries, never loaded
// from a library; with the bundle's "CTHideZneSymbols" switch set, each name
// is looked up as the id, "_" and the name. The table lives until the last
// player of the process goes (releaseExtensionTable); neither finalizer runs
// then.
#pragma once

#include "platform/api/extensions/host/vre.h"

#include <string>

namespace extensions {

class NativeExtension {
public:
    NativeExtension(std::string id, std::string directory, bool appDeployed, std::string nativeLibrary,
        std::string initializerName, std::string finalizerName);
    virtual ~NativeExtension() = default;
    NativeExtension(const NativeExtension&) = delete;
    NativeExtension& operator=(const NativeExtension&) = delete;

    // The context initializer's table for a context of type ctxType; none
    // (count 0, no entries) when the extension gave no context initializer.
    virtual void callContextInitializer(
        const char* ctxType, VREContext ctx, uint32_t* count, const VRENamedFunction** functions);
    virtual void callContextFinalizer(VREContext ctx);
    // Resolves and runs the extension initializer, when there is one; an
    // extension without one is initialized all the same.
    virtual bool initialize();
    // Runs the extension finalizer, when there is one. Nothing at shutdown
    // calls it: the table goes without.
    virtual void finalize();
    virtual VREInitializer resolveInitializer() const;
    virtual VREFinalizer resolveFinalizer() const;

    const std::string& id() const { return m_id; }
    const std::string& directory() const { return m_directory; }
    bool appDeployed() const { return m_appDeployed; }
    const std::string& nativeLibrary() const { return m_nativeLibrary; }
    const std::string& initializerName() const { return m_initializerName; }
    const std::string& finalizerName() const { return m_finalizerName; }
    bool initialized() const { return m_state == 1; }
    void* extensionData() const { return m_extensionData; }

private:
    void (*resolve(const std::string& name) const)(void);

    std::string m_id;
    std::string m_directory;
    bool m_appDeployed;
    std::string m_nativeLibrary;
    std::string m_initializerName;
    std::string m_finalizerName;
    int m_state = 0;
    void* m_extensionData = nullptr;
    VREContextInitializer m_contextInitializer = nullptr;
    VREContextFinalizer m_contextFinalizer = nullptr;
};

// The new record; null (the first kept) when id is registered already.
NativeExtension* registerExtension(const std::string& id, const std::string& directory, bool appDeployed,
    const std::string& nativeLibrary, const std::string& initializerName, const std::string& finalizerName);
// The record of id; null for an id not registered.
NativeExtension* findExtension(const std::string& id);
// Initializes extension once; every context creation asks first.
void ensureExtensionInitialized(NativeExtension* extension);
// The last player of the process is gone: every record is released.
void releaseExtensionTable();

// The application's symbol table, ended by a null name; the main program
// installs its own at start-up (a test its own). None: nothing resolves.
void setStaticExtensionSymbols(const VREStaticSymbol* symbols);
// The function the first entry gives whose name agrees with symbol in its
// first 120 bytes; null for none.
void (*findStaticExtensionSymbol(const std::string& symbol))(void);

// The bundle's "CTHideZneSymbols" switch, read from source on first use and
// kept for the life of the process (forgetHideExtensionSymbols: a new
// process, for tests). No source reads false.
void setHideExtensionSymbolsSource(bool (*source)());
bool hideExtensionSymbols();
void forgetHideExtensionSymbols();

} // namespace extensions
