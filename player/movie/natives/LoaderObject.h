// player/movie/natives/LoaderObject.h
//
// LoaderObject: the native half of vexa.display.Loader, the display object
// that loads a movie or an image from a URL, from bytes or from a file
// promise and shows it as its only child. It owns the content movie, feeds
// it (from its LoaderStream or from memory) and reports the load as events
// on its contentLoaderInfo. The movie intake reaches it through
// ScriptPlayer::LoaderHook; the per-frame step of the VM binding through
// contentReady and init (LoaderMovieLoading.h).
//
// Load states: 0 idle, 1 loading (a URL stream is open, no init yet),
// 2 initialised (init sent, complete not yet), 3 the data ended before
// init (complete waits for init), 4 an image decode on load runs.
//
// Invariants:
//  1. contentLoaderInfo is made with the Loader and never replaced.
//  2. "complete" follows both init and the end of the data, in either
//     order, and never before "init".
//  3. The load stream, once detached, reports nothing more: a completed
//     load has no stream, so close after completion raises 2029.
//  4. While a decode on load runs, content reads null and init waits.
#pragma once

#include "gen/platform/Loader.h"
#include "net/access/MovieRequests.h"
#include "player/core/vm/MovieHandle.h"
#include "player/display/ImageDecodeJob.h"
#include "player/display/natives/ContainerObject.h"
#include "player/movie/ScriptPlayer.h"

#include <memory>
#include <string>
#include <vector>

class SecurityContext;

namespace tvmplus {

class ApplicationDomainObject;
class ByteArrayObject;
class DisplayObjectObject;
class LoaderInfoObject;
class LoaderStream;
class MovieHandle;
class SecurityDomainObject;

class LoaderObject final : public ContainerObject,
                           public ScriptPlayer::LoaderHook,
                           public ImageDecodeJob::Listener,
                           public MovieRequest {
public:
    enum LoadState : int32_t { kIdle = 0, kLoading = 1, kInitialised = 2, kDataEnded = 3, kDecoding = 4 };

    LoaderObject(VTable* vtable, ScriptObject* delegate);
    ~LoaderObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // The Loader that loaded movie, or null.
    static LoaderObject* loaderOf(ScriptPlayer* movie);
    // The URL of the current load, null before one.
    String* url() const { return m_url; }

    // --- Operations of the intake, the timeline and the VM binding -----------------
    // The content's display object is constructed (an image's: its bitmap).
    void contentReady(DisplayObjectObject* content);
    // The content's first frame has run its constructions.
    void init();
    // The stream has opened ("open"), and the stream's end (LoaderStream).
    void streamOpened();
    // The load stream failed: 2036 after it opened, else 2035.
    void streamFailed(bool afterOpen);
    // The stream's own security check refused the load (or its headers):
    // a security refusal of error with the two texts, after which a failure
    // of the stream reports nothing more.
    void streamRefused(int32_t error, const std::string& first, const std::string& second);
    // The verdict of the policy-file check of a URL load: 0 while it runs,
    // 1 granted, 4 refused.
    int32_t policyVerdict() const { return m_policyVerdict; }
    // The stream copies what it knows into the Loader and goes.
    void detachStream();
    // The movie whose code started the load resets or unloads: the load
    // ends as close ends it.
    void closeMovieRequest() override;
    int32_t loadState() const { return m_loadState; }
    LoaderStream* loadStream() const { return m_stream.get(); }
    ScriptPlayer* contentMovie() const { return m_contentMovie ? m_contentMovie->get() : nullptr; }

    // ScriptPlayer::LoaderHook.
    void loadCompleted() override;
    void loadFailed(int32_t error, const char* message) override;
    void loadClosed() override;
    bool reloadRequested() const override { return m_reload; }
    void bytesTotal(int32_t count) override;
    void progress(int32_t count) override;
    void attachmentRefused(const std::string& url) override;
    double deblockingFilter() const override { return m_deblockingFilter; }
    SecurityContext* loaderContext() const override;
    void contentRefused(int32_t error, const std::string& first, const std::string& second) override
    {
        streamRefused(error, first, second);
    }
    void importsRefused(int32_t error, const std::string& importer, const std::string& exporter) override;
    int32_t securityMode() const override { return m_securityMode; }
    SecurityContext* ownContext() const override { return securityContext(); }
    // Content of another domain than this Loader's, in a load without a
    // security domain, runs in a code domain of its own: the one of its
    // context's toplevel (made for the movie when it has none), which the
    // Loader and its LoaderInfo report.
    bool contentContextSet(SecurityContext* content) override;
    // ImageDecodeJob::Listener: the decode on load has ended.
    void imageDecoded(ImageDecodeJob* job) override;

    // Held while the load stream calls in: a stream detached meanwhile is
    // kept until no call runs.
    struct StreamCall {
        explicit StreamCall(LoaderObject* loader)
            : m_loader(loader)
        {
            ++loader->m_streamCalls;
        }
        ~StreamCall();
        StreamCall(const StreamCall&) = delete;
        StreamCall& operator=(const StreamCall&) = delete;

    private:
        LoaderObject* m_loader;
    };

    // The list of every movie URL loaded by a URL load since start-up (of
    // the calling thread's player).
    static std::vector<std::string>& reloadList();

    // Told at init when the Loader's node is an inline image of a text
    // field (a child of an edit-text node), with the content's size in
    // pixels: the field lays its text out again around it. Installed by
    // the text fields; none by default.
    using InlineImageSized = void (*)(SObject* loaderNode, int32_t width, int32_t height);
    static void setInlineImageSized(InlineImageSized hook);

    // --- Natives (declaration order) ----------------------------------------------
    DisplayObjectObject* getContent();
    LoaderInfoObject* getContentLoaderInfo();
    void _load(ScriptObject* request, bool checkPolicyFile, ApplicationDomainObject* applicationDomain,
        SecurityDomainObject* securityDomain, ContainerObject* requestedContentParent, Atom parameters,
        double deblockingFilter, bool allowCodeImport, String* imageDecodingPolicy);
    void _loadBytes(ByteArrayObject* bytes, bool checkPolicyFile, ApplicationDomainObject* applicationDomain,
        SecurityDomainObject* securityDomain, ContainerObject* requestedContentParent, Atom parameters,
        double deblockingFilter, bool allowCodeImport, String* imageDecodingPolicy);
    void _unload(bool stop, bool gc);
    void _close();
    double _getJPEGLoaderContextdeblockingfilter(Atom context);
    EventDispatcherObject* _getUncaughtErrorEvents() const { return m_uncaughtErrorEvents; }
    void _setUncaughtErrorEvents(EventDispatcherObject* events);
    void _loadFilePromiseStart(bool checkPolicyFile, ApplicationDomainObject* applicationDomain,
        SecurityDomainObject* securityDomain, ContainerObject* requestedContentParent, Atom parameters,
        double deblockingFilter, bool allowCodeImport);
    void _promiseLoadProgress(ByteArrayObject* bytes);
    void _promiseLoadCompleted();
    void _promiseLoadClose() { _promiseLoadCompleted(); }
    void _dispatchIOErrorEvent(int32_t errorID);

    platformlib::LoaderSlots m_slots {};

private:
    LoaderInfoObject* info();
    void dispatchOfType(const char* type);
    void dispatchProgress();
    void dispatchHttpStatus();
    void dataComplete();
    void fail(int32_t error);
    void securityRefusal(int32_t error, String* first, String* second);
    void refuseCodeImport();
    void addContent(DisplayObjectObject* content);
    void unloadContent(bool stop, bool gc);
    void stopSubtree(SObject* node);
    void cancelDecodeJob();
    void mapDecodingPolicy(String* policy);
    void joinPendingLoads();
    void leavePendingLoads();
    // The field whose inline image this Loader is lays itself out again.
    void tellInlineImageField();
    // Streams that detached go once no call runs inside them.
    void disposeRetiredStreams();
    // Creating the content movie (for every kind of load): its URLs, its
    // Loader, its root node under this Loader's node and its handle.
    void createContentMovie(const std::string& url, int32_t loadKind);
    void releaseContentMovie();
    // The shared first steps of a bytes and a promise load: context checks,
    // the domain on the Loader and its LoaderInfo, the content movie.
    void prepareBytesLoad(bool checkPolicyFile, ApplicationDomainObject* applicationDomain,
        SecurityDomainObject* securityDomain, double deblockingFilter, bool allowCodeImport);
    void storeRequestedParent(ContainerObject* parent);
    int callerVersion();

    int32_t m_loadState = kIdle;
    // The content movie's security mode (ScriptPlayer::LoaderHook).
    int32_t m_securityMode = 0;
    int32_t m_decodingPolicy = 0;
    std::shared_ptr<ImageDecodeJob> m_decodeJob;
    DisplayObjectObject* m_content = nullptr;
    EventDispatcherObject* m_uncaughtErrorEvents = nullptr;
    std::unique_ptr<LoaderStream> m_stream;
    std::vector<std::unique_ptr<LoaderStream>> m_retiredStreams;
    // The player's record of the movies' loads, while the stream is in it.
    std::weak_ptr<MovieRequests> m_requestRecord;
    int32_t m_streamCalls = 0;
    int32_t m_httpStatus = -1;
    int32_t m_bytesLoaded = 0;
    int32_t m_bytesTotal = 0;
    bool m_securityRefusalReported = false;
    bool m_attachmentRefused = false;
    bool m_reload = false;
    bool m_promiseLoading = false;
    int32_t m_policyVerdict = 0;
    bool m_loadingFromBytes = false;
    bool m_allowCodeImport = true;
    bool m_pendingLoad = false;
    ApplicationDomainObject* m_applicationDomain = nullptr;
    SecurityDomainObject* m_securityDomain = nullptr;
    // The player owns the content movie (as it owns every timeline), so
    // that it never outlives the player; this handle reads null once the
    // movie is gone.
    std::unique_ptr<MovieHandle> m_contentMovie;
    double m_deblockingFilter = 0;
    ContainerObject* m_requestedParent = nullptr;
    SecurityContext* m_loadingSecurityContext = nullptr;
    LoaderInfoObject* m_contentLoaderInfo = nullptr;
    String* m_url = nullptr;
    std::string m_responseUrl;
    std::string m_statusText;
};

} // namespace tvmplus
