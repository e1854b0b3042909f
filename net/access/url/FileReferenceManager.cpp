// net/access/url/FileReferenceManager.cpp: the registry, the active list,
// the dialog sessions and the per-frame poll.
#include "net/access/url/FileReferenceManager.h"

#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "net/access/url/PlatformFileDownload.h"
#include "platform/ios/CTFileManager.h"

#include <cstring>
#include <thread>

namespace {

// --- Sessions -------------------------------------------------------------------

// One file of an open dialog: FileReference.browse, File.browseForOpen and
// the legacy browse.
class FileBrowseInfo final : public BrowseInfo {
public:
    // The engine pointer is borrowed. The manager's registry owns the engine, and removeEngine
    // sets this pointer to null through setTargetEngine if the engine goes while the session is
    // open.
    FileBrowseInfo(FileDialogs& dialogs, SecurityContext* caller, FileReferenceEngine* engine)
        : BrowseInfo(dialogs, caller)
        , m_engine(engine)
    {
    }
    void show() override
    {
        m_dialogs.showOpenDialog(
            false, m_caller, hasFilters ? &filters : nullptr, initialPathOrNull(), titleOrNull());
    }
    void collect() override
    {
        // Runs in a later sessionStep, not while the dialog is up. By then the engine may have
        // been removed, so a null m_engine counts as nothing opened, just like an empty selection.
        std::optional<std::vector<std::string>> paths = m_dialogs.selectedPaths(false);
        if (!paths || paths->empty() || !m_engine) {
            m_state = kNothingOpened;
            return;
        }
        const std::string& path = paths->front();
        // clearFile comes first because it also drops the path, name and type and zeroes the file
        // flags; called later it would wipe what is set here. refresh needs the new path, so it
        // follows setPath.
        m_engine->clearFile();
        m_engine->setPath(path);
        m_engine->setName(FileReferenceManager::fileNameFromUrl(path));
        m_engine->refresh();
        m_engine->setFileFlags(FileReferenceEngine::kFileOpened);
        m_state = kFilesChosen;
    }
    FileReferenceEngine* targetEngine() const override { return m_engine; }
    void setTargetEngine(FileReferenceEngine* engine) override { m_engine = engine; }

private:
    FileReferenceEngine* m_engine;
};

// The save dialog of a download (FileReference.download) or of a save
// (FileReference.save, File.browseForSave).
class SaveBrowseInfo final : public BrowseInfo {
public:
    SaveBrowseInfo(FileDialogs& dialogs, SecurityContext* caller, FileReferenceEngine* engine, bool download)
        : BrowseInfo(dialogs, caller)
        , m_engine(engine)
        , m_download(download)
    {
    }
    std::string defaultName;
    void show() override
    {
        m_dialogs.showSaveDialog(m_caller, defaultName, initialPathOrNull(), titleOrNull());
    }
    // Replaces the base wait because a save dialog has its own wait call and its own two "nothing"
    // states. endModal runs whether or not the dialog was answered, so it pairs with beginModal.
    void wait() override
    {
        if (m_dialogs.beginModal)
            m_dialogs.beginModal();
        const bool answered = m_dialogs.waitSaveDialog();
        if (m_dialogs.endModal)
            m_dialogs.endModal();
        // The two refusals are kept apart because sessionStep must also release the save gate for
        // kNothingSaved, while a download has no thread waiting there.
        m_state = answered ? kAnswered : (m_download ? kNothingDownloaded : kNothingSaved);
    }
    void collect() override
    {
        std::optional<std::string> path = m_dialogs.chosenSaveFile();
        if (!path || !m_engine) {
            m_state = m_download ? kNothingDownloaded : kNothingSaved;
            return;
        }
        m_engine->setPath(*path);
        m_engine->setName(FileReferenceManager::fileNameFromUrl(*path));
        m_engine->refresh();
        m_engine->setFileFlags(FileReferenceEngine::kFileSaveChosen);
        m_state = m_download ? kDownloadChosen : kSaveChosen;
    }
    FileReferenceEngine* targetEngine() const override { return m_engine; }
    void setTargetEngine(FileReferenceEngine* engine) override { m_engine = engine; }

private:
    FileReferenceEngine* m_engine;
    // Picks the outcome states: true gives kDownloadChosen or kNothingDownloaded, false gives
    // kSaveChosen or kNothingSaved.
    bool m_download;
};

// Several files: a script or legacy FileReferenceList, or
// File.browseForOpenMultiple.
class ListBrowseInfo final : public BrowseInfo {
public:
    // The session owns the list target, so the list lives until sessionStep has delivered the
    // final event and activated the items, or until the session is dropped.
    ListBrowseInfo(FileDialogs& dialogs, SecurityContext* caller, std::unique_ptr<FileListTarget> list)
        : BrowseInfo(dialogs, caller)
        , m_list(std::move(list))
    {
    }
    void show() override
    {
        m_dialogs.showOpenDialog(
            true, m_caller, hasFilters ? &filters : nullptr, initialPathOrNull(), titleOrNull());
    }
    void collect() override
    {
        std::optional<std::vector<std::string>> paths = m_dialogs.selectedPaths(true);
        if (!paths || paths->empty()) {
            m_state = kNothingOpened;
            return;
        }
        // The state is settled before the files are added; addFile has no result that could change
        // it. Each chosen path is added in the order the dialog gave it.
        m_state = kFilesChosen;
        for (const std::string& path : *paths)
            m_list->addFile(path);
    }
    // A list has no single engine to dispatch through, so the event goes to the list target. Kinds
    // other than select and cancel are ignored.
    void finish(int32_t kind) override
    {
        if (kind == FileReferenceEngine::kSelect || kind == FileReferenceEngine::kCancel)
            m_list->finish(kind);
    }
    // A count of 0 keeps sessionStep from activating the items when the list does not want it,
    // even though files were chosen.
    size_t count() const override { return m_list->activatesSelection() ? m_list->count() : 0; }
    FileReferenceEngine* item(size_t index) const override { return m_list->item(index); }

private:
    std::unique_ptr<FileListTarget> m_list;
};

// File.browseForDirectory.
class DirectoryBrowseInfo final : public BrowseInfo {
public:
    DirectoryBrowseInfo(FileDialogs& dialogs, SecurityContext* caller, FileReferenceEngine* engine)
        : BrowseInfo(dialogs, caller)
        , m_engine(engine)
    {
    }
    // Empty because chooseDirectory, called from wait, both shows the dialog and waits for its
    // answer.
    void show() override { }
    void wait() override
    {
        m_state
            = m_dialogs.chooseDirectory(titleOrNull(), initialPath, m_chosen) ? kAnswered : kNothingOpened;
    }
    void collect() override
    {
        // m_chosen was filled by wait and is read here in a later step. An empty path counts as
        // nothing opened even if the dialog reported an answer.
        if (m_chosen.empty() || !m_engine) {
            m_state = kNothingOpened;
            return;
        }
        m_engine->clearFile();
        m_engine->setPath(m_chosen);
        m_engine->setName(FileReferenceManager::fileNameFromUrl(m_chosen));
        m_engine->refresh();
        m_engine->setFileFlags(FileReferenceEngine::kDirectoryChosen);
        m_state = kFilesChosen;
    }
    FileReferenceEngine* targetEngine() const override { return m_engine; }
    void setTargetEngine(FileReferenceEngine* engine) override { m_engine = engine; }

private:
    FileReferenceEngine* m_engine;
    std::string m_chosen;
};

} // namespace

// --- BrowseInfo ------------------------------------------------------------------

void BrowseInfo::start()
{
    // kShown is set before the dialog blocks. If the manager is polled while wait runs,
    // sessionStep finds a state it does not handle and leaves the session alone.
    m_state = kShown;
    show();
    wait();
}

// Only records whether there was an answer. The paths are fetched by collect from the manager's
// next sessionStep, so no event is sent from inside the browse call.
void BrowseInfo::wait()
{
    if (m_dialogs.beginModal)
        m_dialogs.beginModal();
    const bool answered = m_dialogs.waitOpenDialog();
    if (m_dialogs.endModal)
        m_dialogs.endModal();
    m_state = answered ? kAnswered : kNothingOpened;
}

void BrowseInfo::finish(int32_t kind)
{
    FileReferenceEngine* engine = targetEngine();
    if (!engine)
        return;
    // The references are released before the event goes out. A handler may open another dialog,
    // which holds the targets anew; releasing afterwards would drop those new references.
    engine->releaseTargets();
    engine->dispatchEvent(kind, 0);
}

// --- Manager ------------------------------------------------------------------------

FileReferenceManager::FileReferenceManager(VHgc::GC* gc, std::unique_ptr<FileDialogs> dialogs)
    : m_gc(gc)
    , m_self(std::make_shared<FileReferenceManager*>(this))
    , m_dialogs(dialogs ? std::move(dialogs) : std::make_unique<FileDialogs>())
{
}

FileReferenceManager::~FileReferenceManager()
{
    m_self.reset();
    // The session goes before the engines, so removeEngine finds no session left to detach them
    // from.
    m_session.reset();
    // Takes the head each time instead of following links, since destroyEngine unlinks and deletes
    // it. Each target hears managerGone while its engine still exists.
    while (FileReferenceEngine* engine = m_registry) {
        if (engine->target())
            engine->target()->managerGone();
        destroyEngine(engine);
    }
}

// The new engine is linked at the front of the registry, which owns it from here on. It is not
// polled until activate puts it on the active list as well.
FileReferenceEngine* FileReferenceManager::createEngine(std::unique_ptr<FileReferenceTarget> target)
{
    FileReferenceEngine* engine = newPlatformEngine();
    engine->setTarget(std::move(target));
    engine->nextRegistered = m_registry;
    m_registry = engine;
    return engine;
}

// Both lists run through links inside the engine, so it must leave them before it is deleted. Null
// is accepted.
void FileReferenceManager::destroyEngine(FileReferenceEngine* engine)
{
    if (!engine)
        return;
    deactivate(engine);
    removeEngine(engine);
    delete engine;
}

void FileReferenceManager::removeEngine(FileReferenceEngine* engine)
{
    // Walks the address of each link rather than the nodes, so removing the head needs no special
    // case: *link is then m_registry itself.
    for (FileReferenceEngine** link = &m_registry; *link; link = &(*link)->nextRegistered) {
        if (*link == engine) {
            *link = engine->nextRegistered;
            engine->nextRegistered = nullptr;
            break;
        }
    }
    // An open dialog may outlive its engine. With the target cleared, collect reports nothing
    // chosen and the finishing event goes nowhere.
    if (m_session && m_session->targetEngine() == engine)
        m_session->setTargetEngine(nullptr);
}

void FileReferenceManager::activate(FileReferenceEngine* engine)
{
    if (!engine)
        return;
    // Unlinking first keeps an engine from being listed twice. With a list A, B, putting B in
    // front again without this would make B point to A and A back to B, and every walk would loop
    // for ever. Activating a listed engine therefore just moves it to the front.
    deactivate(engine);
    engine->nextActive = m_active;
    engine->active = true;
    m_active = engine;
}

void FileReferenceManager::deactivate(FileReferenceEngine* engine)
{
    if (!engine || !engine->active)
        return;
    for (FileReferenceEngine** link = &m_active; *link; link = &(*link)->nextActive) {
        if (*link == engine) {
            *link = engine->nextActive;
            break;
        }
    }
    engine->nextActive = nullptr;
    engine->active = false;
}

// Compares addresses only and never reads through the argument, so it can be asked about an engine
// that a handler may have deleted.
bool FileReferenceManager::isRegistered(const FileReferenceEngine* engine) const
{
    for (const FileReferenceEngine* e = m_registry; e; e = e->nextRegistered)
        if (e == engine)
            return true;
    return false;
}

// Searches the whole registry, not just the active list, because an upload waiting for its policy
// answer has not joined the active list yet. Engines start with id 0, so 0 matches one that has
// not taken an id.
FileReferenceEngine* FileReferenceManager::findByRequestId(uint32_t id) const
{
    for (FileReferenceEngine* e = m_registry; e; e = e->nextRegistered)
        if (e->requestId() == id)
            return e;
    return nullptr;
}

// --- Sessions -------------------------------------------------------------------------

bool FileReferenceManager::openSession(std::unique_ptr<BrowseInfo> session)
{
    // Replaces any current session, so callers check m_session first. start returns only after the
    // dialog's wait, and the result is true even if the user cancelled: it means the dialog ran,
    // and the outcome comes as an event from sessionStep.
    m_session = std::move(session);
    m_session->start();
    return true;
}

namespace {

// Copies the list, so the caller's need not outlive the call. hasFilters keeps "no filters given"
// apart from an empty list, which is still passed to the dialog.
void takeFilters(BrowseInfo& session, const FileFilterList* filters)
{
    if (!filters)
        return;
    session.filters = *filters;
    session.hasFilters = true;
}

} // namespace

bool FileReferenceManager::browse(FileReferenceEngine* engine, const FileFilterList* filters)
{
    return browseForFile(kOpen, engine, nullptr, filters);
}

// Refuses while another dialog session exists; the list target, passed by value, is then destroyed
// with the call.
bool FileReferenceManager::browseList(
    std::unique_ptr<FileListTarget> list, SecurityContext* caller, const FileFilterList* filters)
{
    if (m_session)
        return false;
    auto session = std::make_unique<ListBrowseInfo>(*m_dialogs, caller, std::move(list));
    takeFilters(*session, filters);
    return openSession(std::move(session));
}

// Returns 1 once the dialog has run and -1 if another session is open. The engine's save thread is
// expected to be at the gate already; sessionStep opens it according to the answer.
int32_t FileReferenceManager::save(FileReferenceEngine* engine, const std::string* defaultName)
{
    if (m_session) {
        // The save thread waits at the gate; it leaves with nothing saved.
        engine->openSaveGate(false);
        return -1;
    }
    engine->holdTargets();
    auto session = std::make_unique<SaveBrowseInfo>(*m_dialogs, engine->caller(), engine, false);
    if (defaultName)
        session->defaultName = *defaultName;
    if (engine->path())
        session->initialPath = *engine->path();
    openSession(std::move(session));
    return 1;
}

bool FileReferenceManager::browseForFile(int32_t kind, FileReferenceEngine* engine, const std::string* title,
    const FileFilterList* filters, std::unique_ptr<FileListTarget> files)
{
    if (m_session)
        return false;
    // Handled before the engine check because a multiple choice may come without an engine: one
    // only supplies the caller and the starting place, and its targets are not held.
    if (kind == kOpenMultiple) {
        if (!files)
            return false;
        auto session = std::make_unique<ListBrowseInfo>(
            *m_dialogs, engine ? engine->caller() : nullptr, std::move(files));
        takeFilters(*session, filters);
        if (title)
            session->title = *title;
        if (engine && engine->path())
            session->initialPath = *engine->path();
        return openSession(std::move(session));
    }
    if (!engine)
        return false;
    // Taken only after the refusals above, so no early return leaves the references held. The
    // session's finish releases them.
    engine->holdTargets();
    std::unique_ptr<BrowseInfo> session;
    if (kind == kDirectory) {
        session = std::make_unique<DirectoryBrowseInfo>(*m_dialogs, engine->caller(), engine);
    } else if (kind == kSave) {
        auto save = std::make_unique<SaveBrowseInfo>(*m_dialogs, engine->caller(), engine, false);
        // A directory's File suggests no name.
        CTFileManager files;
        // The path is tested first, since dereferencing an empty optional is undefined. The disk
        // check catches a path that is a directory now; the flag below catches one picked in a
        // directory dialog.
        const bool directory = engine->path() && files.isDirectory(VexaFileString(engine->path()->c_str()));
        if (engine->name() && !directory && engine->fileFlags() != FileReferenceEngine::kDirectoryChosen)
            save->defaultName = *engine->name();
        // Only the place is chosen: a save thread would empty the chosen
        // file before the script writes it.
        engine->closeSaveGate();
        session = std::move(save);
    } else {
        session = std::make_unique<FileBrowseInfo>(*m_dialogs, engine->caller(), engine);
        takeFilters(*session, filters);
    }
    if (title)
        session->title = *title;
    if (engine->path())
        session->initialPath = *engine->path();
    return openSession(std::move(session));
}

// Cuts after the last '/' or ':'. "docs/a.txt" gives "a.txt", a name without either comes back
// whole, and "docs/" gives an empty string.
std::string FileReferenceManager::fileNameFromUrl(const std::string& path)
{
    const size_t cut = path.find_last_of("/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Drops the query from the last part of the URL: "files/a.zip?v=2" first gives "a.zip?v=2", then
// "a.zip". The result may be empty, which download reports as kNoFileName.
std::string FileReferenceManager::downloadFileName(const std::string& url)
{
    std::string name = fileNameFromUrl(url);
    const size_t query = name.find('?');
    if (query != std::string::npos)
        name.resize(query);
    return name;
}

bool FileReferenceManager::isValidFileName(const std::string& name)
{
    for (const char c : name) {
        // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative and
        // being refused. A zero byte must also be caught here, because strchr would find it as the
        // end of its own list.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
        if (std::strchr("\"/\\:*?<>%|", c))
            return false;
    }
    // An empty name passes, so callers test for that separately, as download does.
    return true;
}

int32_t FileReferenceManager::download(FileReferenceEngine* engine, const std::string& url,
    const std::string& identityUrl, const std::string* defaultName)
{
    if (m_session)
        return kSessionOpen;
    // From here on each refusal must release the references before returning; on success the
    // session's finish does it.
    engine->holdTargets();
    // The dialog starts where the forgotten file was.
    const std::optional<std::string> former = engine->path();
    // Drops the stored path, which is why it was copied above. This happens before the URL and
    // name checks, so a refused download also leaves the engine without a file.
    engine->clearFile();
    UrlResolution base(identityUrl.c_str());
    UrlResolution target;
    // A relative URL is resolved against the caller's identity URL, and the resolved text becomes
    // the request. The suggested file name is taken from the URL as it was given.
    if (!target.resolve(url.c_str(), base)) {
        engine->releaseTargets();
        return kBadUrl;
    }
    engine->requestUrl = target.text();
    const std::string name = defaultName ? *defaultName : downloadFileName(url);
    if (name.empty()) {
        engine->releaseTargets();
        return kNoFileName;
    }
    if (!isValidFileName(name)) {
        engine->releaseTargets();
        return kBadFileName;
    }
    auto session = std::make_unique<SaveBrowseInfo>(*m_dialogs, engine->caller(), engine, true);
    session->defaultName = name;
    if (former)
        session->initialPath = *former;
    openSession(std::move(session));
    return kStarted;
}

// Transfers nothing here: the download ends at once with an error event, which also clears the
// busy operation.
void FileReferenceManager::startDownload(FileReferenceEngine* engine)
{
    engine->dispatchEvent(FileReferenceEngine::kError, FileReferenceEngine::kIOErrorCode);
}

// --- Poll ------------------------------------------------------------------------------

void FileReferenceManager::sessionStep()
{
    if (!m_session)
        return;
    // collect turns kAnswered into one of the result states, so the switch below finishes the
    // session in the same step. A session still in kShown falls to the default and stays.
    if (m_session->state() == BrowseInfo::kAnswered)
        m_session->collect();
    // The slot is free before the finishing event, so a handler may open
    // the next session.
    std::unique_ptr<BrowseInfo> session;
    switch (m_session->state()) {
    case BrowseInfo::kFilesChosen: {
        session = std::move(m_session);
        session->finish(FileReferenceEngine::kSelect);
        // The select event comes first, then the chosen engines join the active list. The count is
        // read once, after the event.
        for (size_t i = 0, n = session->count(); i < n; ++i)
            activate(session->item(i));
        break;
    }
    case BrowseInfo::kDownloadChosen: {
        session = std::move(m_session);
        // The pointer is saved before the event because the session has left m_session, so
        // removeEngine can no longer clear its target. If a handler destroys the engine, only the
        // registry check below shows it.
        FileReferenceEngine* engine = session->targetEngine();
        // Select without clearing the busy operation: the choice is made, but the transfer it was
        // for is still to come.
        session->finish(FileReferenceEngine::kSelectKeepBusy);
        if (engine && isRegistered(engine)) {
            // A new id is taken before the download starts, so events of this request cannot be
            // matched to the engine's former id.
            engine->newRequestId();
            startDownload(engine);
            activate(engine);
        }
        break;
    }
    case BrowseInfo::kSaveChosen: {
        session = std::move(m_session);
        if (FileReferenceEngine* engine = session->targetEngine()) {
            // The path was set by collect, so the waiting save thread may now write. Activation
            // lets pollTransfers follow it from this frame on.
            engine->openSaveGate(true);
            activate(engine);
        }
        session->finish(FileReferenceEngine::kSelectKeepBusy);
        break;
    }
    case BrowseInfo::kNothingSaved: {
        session = std::move(m_session);
        if (FileReferenceEngine* engine = session->targetEngine()) {
            engine->openSaveGate(false);
            // The save thread ends at once; the poll joins it.
            activate(engine);
        }
        session->finish(FileReferenceEngine::kCancel);
        break;
    }
    // No thread waits at a gate in these two cases, so the cancel event alone ends the session and
    // clears the busy operation.
    case BrowseInfo::kNothingOpened:
    case BrowseInfo::kNothingDownloaded:
        session = std::move(m_session);
        session->finish(FileReferenceEngine::kCancel);
        break;
    default:
        break;
    }
}

void FileReferenceManager::cancelForMovie(const void* movie)
{
    if (!movie)
        return;
    // Walks the registry rather than the active list, because an engine whose dialog is still open
    // is not active yet but must be stopped too.
    for (FileReferenceEngine* engine = m_registry; engine; engine = engine->nextRegistered) {
        if (engine->callerMovie() != movie)
            continue;
        engine->setCancelled(true);
        engine->cancelTransfer();
        engine->stopLoad();
        engine->stopSave();
        engine->endOperation();
        engine->releaseTargets();
        // Dropping the session frees the only dialog slot; otherwise later browse and save calls
        // would be refused. Its finish is not called, so it sends no cancel event.
        if (m_session && m_session->targetEngine() == engine)
            m_session.reset();
    }
}

// Blocks until no active engine has a thread still working towards its next hand-over, or until
// the budget runs out. The state is checked at least once, even with a budget of 0, and an empty
// active list counts as settled. The steady clock keeps changes of the system time from affecting
// the deadline.
void FileReferenceManager::settleTransfers(std::chrono::milliseconds budget)
{
    const auto deadline = std::chrono::steady_clock::now() + budget;
    for (;;) {
        bool settled = true;
        for (FileReferenceEngine* engine = m_active; engine && settled; engine = engine->nextActive)
            settled = engine->transfersSettled();
        if (settled || std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void FileReferenceManager::poll()
{
    sessionStep();
    // Handlers may activate, deactivate or destroy engines while the walk
    // runs, so it goes over this frame's list and skips what left it.
    std::vector<FileReferenceEngine*> engines;
    // The session step runs before this snapshot, so engines it activated are served in the same
    // frame. Those activated during the walk below wait for the next one.
    for (FileReferenceEngine* engine = m_active; engine; engine = engine->nextActive)
        engines.push_back(engine);
    for (FileReferenceEngine* engine : engines) {
        bool listed = false;
        // The snapshot pointer may be stale, so it is only compared with the live list and not
        // dereferenced until it is found there.
        for (FileReferenceEngine* e = m_active; e && !listed; e = e->nextActive)
            listed = e == engine;
        if (!listed)
            continue;
        FileReferenceTarget* target = engine->target();
        if (!target || !target->resolves()) {
            // Its object is gone: no event reaches anybody.
            destroyEngine(engine);
            continue;
        }
        // The platform's poll goes first so that progress it marks as pending goes out in this
        // same frame.
        engine->poll();
        engine->flushProgress();
        engine->pollTransfers();
    }
}

// --- The device's manager -----------------------------------------------------------

int32_t CTFileReferenceManager::download(FileReferenceEngine* engine, const std::string& url,
    const std::string& identityUrl, const std::string* /*defaultName*/)
{
    // No save dialog, session or default name is used here: the engine only forgets its file, and
    // the platform download's result code is returned as it is.
    engine->clearFile();
    PlatformFileDownload platformDownload(m_alert);
    return platformDownload.download(url, identityUrl);
}
