// player/movie/natives/LoaderInfoObject.h
//
// LoaderInfoObject: an instance of vexa.display.LoaderInfo, the description
// of one loaded piece of content: its header facts, URLs and byte counts,
// the security relations between the loading side and the content side,
// the sandbox bridges, the content's parameters and the shared event
// dispatcher. Only the player makes one (create); script construction
// raises ArgumentError 2012.
//
// The two sides: with a Loader, the loading side is the Loader's own
// security context and the content side the content's (none until there is
// content); without one both sides are the caller's, or, when the player
// runs with its debugger and the calling movie was loaded with load flag
// bit 3, the content movie's.
//
// Invariants:
//  1. The shared dispatcher is made with the object and never replaced.
//  2. The parent sandbox bridge and the uncaught-error-events object
//     survive reset(); attach() clears them.
//  3. The movie handle never reads a destroyed movie: once the movie is
//     gone, the handle is dropped and the Loader's content stands for it.
#pragma once

#include "gen/platform/LoaderInfo.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <memory>

class ScriptPlayer;
class SecurityContext;

namespace tvmplus {

class ApplicationDomainObject;
class ByteArrayObject;
class ContainerObject;
class DisplayObjectObject;
class MovieHandle;
class PlayerToplevel;

class LoaderInfoObject final : public EventDispatcherObject {
public:
    LoaderInfoObject(VTable* vtable, ScriptObject* delegate);
    ~LoaderInfoObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // A new LoaderInfo of toplevel's class with its shared dispatcher.
    static LoaderInfoObject* create(Toplevel* toplevel);

    // --- Operations of the player and the Loader -------------------------------------
    // Takes movie (may be null) with its loader, content and domain; clears
    // the uncaught-error-events object, both bridges and the bytes; with
    // ready, fills the information at once.
    void attach(ScriptPlayer* movie, ContainerObject* loader, DisplayObjectObject* content,
        ApplicationDomainObject* domain, bool ready);
    // The content's code domain, chosen once its context is known.
    void setApplicationDomain(ApplicationDomainObject* domain);
    // Back to an empty description, keeping the parent bridge, the
    // uncaught-error-events object and the shared dispatcher.
    void reset();
    // The information is available: filled and "init" dispatched when the
    // LoaderInfo has a movie.
    void setReady();
    // A "progress" event with the bytes loaded and total.
    void dispatchProgress();
    // An "ioError" event with error and the owning Loader's URL (none
    // without a Loader).
    void dispatchIOError(int32_t error);
    // The loader context's parameters, which _getArgs answers to callers
    // above QMV 10.
    void setContextParameters(ScriptObject* parameters);
    ScriptObject* contextParameters() const { return m_contextParameters; }
    bool ready() const { return m_ready; }
    ContainerObject* loaderObject() const { return m_loader; }
    // The content movie (below), or null.
    ScriptPlayer* contentMovie();

    // --- Natives ---------------------------------------------------------------------
    String* getLoaderURL();
    String* getUrl();
    bool getIsURLInaccessible();
    uint32_t getBytesLoaded();
    uint32_t getBytesTotal();
    ApplicationDomainObject* getApplicationDomain();
    uint32_t getQmvVersion();
    uint32_t getTessicVersion();
    double getFrameRate();
    int32_t getWidth();
    int32_t getHeight();
    String* getContentType() const { return m_contentType; }
    EventDispatcherObject* getSharedEvents() const { return m_sharedEvents; }
    bool getSameDomain();
    bool getParentAllowsChild();
    bool getChildAllowsParent();
    ContainerObject* getLoader();
    DisplayObjectObject* getContent();
    ByteArrayObject* getBytes();
    // Readers of a bridge other than the context that set it get a proxy
    // made in their own toplevel by this maker (the sandbox bridges,
    // registered at start-up); without one they get null.
    using BridgeProxyMaker = Atom (*)(Toplevel* reader, ScriptObject* target);
    static void setBridgeProxyMaker(BridgeProxyMaker maker);
    Atom getParentSandboxBridge();
    void setParentSandboxBridge(Atom bridge);
    Atom getChildSandboxBridge();
    void setChildSandboxBridge(Atom bridge);
    Atom _getArgs();
    EventDispatcherObject* _getUncaughtErrorEvents() const { return m_uncaughtErrorEvents; }
    void _setUncaughtErrorEvents(EventDispatcherObject* events);

private:
    struct Bridge {
        Atom value = kNullObjectAtom; // counted
        SecurityContext* setter = nullptr;
    };
    void fill();
    // An image's facts from its Loader's content (nothing without a Loader).
    void fillImage(int32_t kind);
    void dropMovie();
    SecurityContext* loadingSide();
    SecurityContext* contentSide();
    // The running code is of a preload movie of the player (load flag bit
    // 3) while a debugger session is active.
    bool callerIsDebuggedPreloadMovie();
    // Error 2099 before the information is available.
    void requireReady();
    // requireReady, then Error 2098 for content that is no movie.
    void requireMovie();
    // The sandbox violation naming api when the caller may not reach side.
    void requireReach(SecurityContext* side, const char* api);
    Atom readBridge(const Bridge& bridge);
    void writeBridge(Bridge& bridge, Atom value, bool allowed, const char* property);
    void clearBridge(Bridge& bridge);
    PlayerToplevel* ownToplevel() const;

    std::unique_ptr<MovieHandle> m_movie;
    ContainerObject* m_loader = nullptr;
    DisplayObjectObject* m_content = nullptr;
    ApplicationDomainObject* m_domain = nullptr;
    double m_width = 0;
    double m_height = 0;
    int32_t m_qmvVersion = 0;
    int32_t m_scriptVersion = 0;
    ScriptObject* m_movieParameters = nullptr;
    double m_frameRate = 0;
    String* m_contentType = nullptr;
    EventDispatcherObject* m_sharedEvents = nullptr;
    EventDispatcherObject* m_uncaughtErrorEvents = nullptr;
    ScriptObject* m_contextParameters = nullptr;
    Bridge m_parentBridge;
    Bridge m_childBridge;
    ByteArrayObject* m_bytes = nullptr;
    bool m_ready = false;
    bool m_isMovie = false;
};

class LoaderInfoClass final : public ClassClosure {
public:
    using InstanceType = LoaderInfoObject;
    explicit LoaderInfoClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // --- Natives ---------------------------------------------------------------------
    // Null unless the player runs with its debugger; ArgumentError 1508 for
    // a value that is no object, SecurityError 2119 for callers that are not
    // local-trusted.
    LoaderInfoObject* getLoaderInfoByDefinition(Atom object);
};

} // namespace tvmplus
