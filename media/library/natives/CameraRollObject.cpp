// media/library/natives/CameraRollObject.cpp
#include "media/library/natives/CameraRollObject.h"

#include "gen/platform/CameraRoll.h"
#include "media/library/MediaBuffer.h"
#include "media/library/natives/InputMediaStreamObject.h"
#include "media/library/natives/MediaPromiseObject.h"
#include "net/access/ASyncManager.h"
#include "net/access/NetworkASync.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerEntry.h"
#include "player/core/VMBinding.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/RectangleConversion.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "render/bitmap/core/PixelSurface.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace tvmplus {

namespace {

// The first two choose the error class to raise; the other four are error ids handed to the
// throwing calls.
constexpr int32_t kPermissionErrorClass = 158; // vexa.errors.PermissionError
constexpr int32_t kSecurityErrorClass = 22; // builtin SecurityError
constexpr int32_t kPermissionRequired = 3800;
constexpr int32_t kApplicationSandboxOnly = 3205;
constexpr int32_t kInvalidParameter = 2004;
constexpr int32_t kInvalidBitmapData = 2015;

// One flag for all operations: startBrowse sets it, and only the operation whose m_browsing is set
// clears it, in endBrowse.
bool g_browseInProgress = false;

// The message names its operation by id and holds no pointer to it; deliver is handed the object
// itself.
class SaveResultMessage final : public NetworkASync {
public:
    SaveResultMessage(uint32_t target, int32_t errorId)
        : NetworkASync(target)
        , m_errorId(errorId)
    {
    }
    void deliver(ASyncObject* target) override
    {
        // The cast holds because these messages are built only with the id() of a
        // MediaManagerOperation.
        static_cast<MediaManagerOperation*>(target)->deliverSaveResult(m_errorId);
    }

private:
    int32_t m_errorId;
};

class BrowseResultMessage final : public NetworkASync {
public:
    BrowseResultMessage(uint32_t target, bool selected, int32_t errorId, std::string uri,
        std::string mediaType, std::string relativePath)
        : NetworkASync(target)
        , m_selected(selected)
        , m_errorId(errorId)
        , m_uri(std::move(uri))
        , m_mediaType(std::move(mediaType))
        , m_relativePath(std::move(relativePath))
    {
    }
    void deliver(ASyncObject* target) override
    {
        static_cast<MediaManagerOperation*>(target)->deliverBrowseResult(
            m_errorId, m_selected, m_uri, m_mediaType, m_relativePath);
    }

private:
    bool m_selected;
    int32_t m_errorId;
    std::string m_uri;
    std::string m_mediaType;
    std::string m_relativePath;
};

// Owns the picked picture's source between the picker's answer and delivery; if it is never
// delivered, the source dies with the message.
class PickedImageMessage final : public NetworkASync {
public:
    PickedImageMessage(
        uint32_t target, std::unique_ptr<medialibrary::MediaBufferSource> source, std::string mediaType)
        : NetworkASync(target)
        , m_source(std::move(source))
        , m_mediaType(std::move(mediaType))
    {
    }
    void deliver(ASyncObject* target) override
    {
        // Moves the source out, so a message can hand over its picture only once.
        static_cast<MediaManagerOperation*>(target)->deliverPickedImage(std::move(m_source), m_mediaType);
    }

private:
    std::unique_ptr<medialibrary::MediaBufferSource> m_source;
    std::string m_mediaType;
};

// What a save request has seen: a memory warning ends it with 3004 and
// no write is started afterwards.
struct SaveState {
    // Set by the warning observer; read before the hand-over to the backend and again by the
    // backend through stillWanted.
    std::atomic<bool> memoryWarning { false };
    // Swapped atomically by the answer function, so that of a warning and a finished write only
    // the first is reported.
    std::atomic<bool> answered { false };
    // The token under which the warning observer is registered, kept here so that both the
    // observer and the write's completion can remove it.
    int observer = 0;
};

} // namespace

bool cameraroll::browseInProgress()
{
    return g_browseInProgress;
}

// --- The shared rules ---------------------------------------------------------------------

CorePlayer* medialibraryrules::playerOf(ScriptObject* object)
{
    PlayerTvmCore* core = PlayerTvmCore::of(object->core());
    return core ? core->player() : nullptr;
}

bool medialibraryrules::inWorker(ScriptObject* object)
{
    // An object without a core or a player counts as not being in a worker.
    PlayerTvmCore* core = PlayerTvmCore::of(object->core());
    return core && core->player() && !core->isMainPlayer();
}

void medialibraryrules::requireMainPlayer(ScriptObject* object)
{
    // inWorker is true only when there is a player, so the pointer from playerOf is not null here.
    if (inWorker(object))
        playerOf(object)->throwScriptError3731();
}

void medialibraryrules::requireApplicationSandbox(ScriptObject* object)
{
    auto* toplevel = static_cast<PlayerToplevel*>(object->toplevel());
    SecurityContext* context = toplevel->currentSecurityContext();
    // A missing security context is refused just like one outside the application sandbox.
    if (!context || !context->isApplicationSandbox())
        toplevel->raiseBuiltinError(kSecurityErrorClass, kApplicationSandboxOnly);
}

int32_t medialibraryrules::permissionStatus(ScriptObject* object, int32_t type)
{
    CorePlayer* player = playerOf(object);
    // With no player to ask for its version, the status is the one for the latest content.
    const int version = player ? player->currentQMVVersion() : PermissionManager::kLatestContent;
    return PermissionManager::getInstance().status(type, version);
}

void medialibraryrules::requirePermission(ScriptObject* object, int32_t type, const char* name)
{
    // Any status but kGranted raises the error, with name as its argument.
    if (permissionStatus(object, type) != PermissionManager::kGranted)
        static_cast<PlayerToplevel*>(object->toplevel())
            ->throwPlatformError(
                kPermissionErrorClass, kPermissionRequired, object->core()->newStringUTF8OrEmpty(name));
}

// --- MediaManagerOperation ----------------------------------------------------------------

MediaManagerOperation::MediaManagerOperation(CorePlayer* player)
    : ASyncObject(player)
    , m_player(player)
    , m_backend(medialibrary::mediaLibraryBackend())
{
    // An operation without a player is not added to the network objects, and its results are
    // dropped when posted.
    if (m_player) {
        m_player->networkObjects()->add(this);
        if (auto* binding = m_player->vmBinding())
            if (PlayerTvmCore* core = binding->vmCore() ? PlayerTvmCore::of(binding->vmCore()) : nullptr)
                m_liveness = core->livenessToken();
    }
}

// The permission manager and the backend were given this object's address, so both must let go of
// it before it is destroyed. The target's root and count go next, and the entry in the player's
// list last.
MediaManagerOperation::~MediaManagerOperation()
{
    if (m_permissionPending)
        PermissionManager::getInstance().cancel(this);
    if (m_browsing) {
        // m_backend was taken once, at construction, so the picker is forgotten by the same
        // backend that showed it, even if another has been registered since.
        if (m_backend)
            m_backend->forgetClient(this);
        // Clears the shared browse flag; if it stayed set, each later browse would end with kBusy.
        endBrowse();
    }
    setTarget(nullptr);
    if (m_player)
        m_player->networkObjects()->remove(this);
}

// Keeps the target alive while an operation may still call it, by a GC root and by a reference
// count. Null lets go of both.
void MediaManagerOperation::setTarget(CameraRollObject* target)
{
    // Binding the same target again must not retain it twice, since it is released only once.
    if (target == m_target)
        return;
    CameraRollObject* old = m_target;
    m_target = target;
    if (target) {
        // The root covers the address of m_target and not one object, so a root made for an
        // earlier target also serves the next.
        if (!m_targetRoot)
            m_targetRoot = std::make_unique<VHgc::GCRoot>(target->gc(), &m_target, sizeof m_target);
        retainCounted(target);
    } else if (m_targetRoot) {
        m_targetRoot->destroy();
        m_targetRoot.reset();
    }
    // Released last, after the new target has been retained. Once the core is no longer alive the
    // count is left alone.
    if (old && coreAlive())
        releaseCounted(old);
}

// The three bind functions share m_target: binding another target also redirects the callbacks
// bound earlier, while each callback keeps its own slot.
void MediaManagerOperation::bindSaveResult(CameraRollObject* target, SaveResult callback)
{
    setTarget(target);
    m_saveResult = callback;
}

void MediaManagerOperation::bindBrowseResult(CameraRollObject* target, BrowseResult callback)
{
    setTarget(target);
    m_browseResult = callback;
}

void MediaManagerOperation::bindPermissionResult(CameraRollObject* target, PermissionResult callback)
{
    setTarget(target);
    m_permissionResult = callback;
}

// Cuts the ties to whoever could still answer: first the picker, then the permission request.
void MediaManagerOperation::onClose()
{
    if (m_browsing) {
        if (m_backend)
            m_backend->forgetClient(this);
        endBrowse();
    }
    if (m_permissionPending) {
        PermissionManager::getInstance().cancel(this);
        m_permissionPending = false;
    }
    // m_browsing is false by now whichever way the first block went, because endBrowse clears it.
    if (!m_browsing)
        setFinished(true);
}

// The last step of each delivery, after the callback has run. If a picker is still up the
// operation stays unfinished, and endBrowse finishes it once it is closed.
void MediaManagerOperation::finish()
{
    if (!isClosed())
        close();
    if (!m_browsing)
        setFinished(true);
}

// Results take the player's message route instead of calling deliverSaveResult directly, so
// failures found at once and answers that come later reach script the same way.
void MediaManagerOperation::postSaveResult(int32_t errorId)
{
    if (m_player)
        m_player->postNetworkMessage(new SaveResultMessage(id(), errorId));
}

// Carries failures and cancels only, hence the empty strings. Error 0 with selected false becomes
// a cancel event; a picked picture travels in PickedImageMessage instead.
void MediaManagerOperation::postBrowseResult(int32_t errorId, bool selected)
{
    if (m_player)
        m_player->postNetworkMessage(new BrowseResultMessage(id(), selected, errorId, "", "", ""));
}

void MediaManagerOperation::requestPermission(CameraRollObject* target, PermissionResult callback)
{
    bindPermissionResult(target, callback);
    if (!m_backend)
        return;
    // Set before the request: if the answer came within the call, permissionAnswered would clear
    // the flag, and setting it afterwards would leave it wrongly pending.
    m_permissionPending = true;
    PermissionManager::getInstance().request(PermissionManager::CameraRoll, this,
        m_player ? m_player->currentQMVVersion() : PermissionManager::kLatestContent);
}

// The first argument is not looked at, because this class requests no permission but CameraRoll.
void MediaManagerOperation::permissionAnswered(int32_t, int32_t status)
{
    // Cleared first, so that closing the operation in finish() does not cancel a request that has
    // already been answered.
    m_permissionPending = false;
    if (isClosed())
        return;
    if (m_target && m_permissionResult && coreAlive())
        (m_target->*m_permissionResult)(status);
    finish();
}

// Copies the surface into a picture, encodes it here and hands the JPEG to the backend, which may
// write it later. The answer then comes from whichever is first: the write's completion or a
// memory warning.
void MediaManagerOperation::addBitmapData(PixelSurface* surface)
{
    if (!m_backend) {
        postSaveResult(cameraroll::kNoMediaLibrary);
        return;
    }
    // 1-2. The surface read over its whole area.
    if (!surface || !surface->lock(nullptr))
        return;
    // Unlocks the surface on each return below. It is declared only after lock() has succeeded, so
    // a failed lock is never undone.
    struct Unlock {
        PixelSurface* surface;
        ~Unlock() { surface->unlock(); }
    } unlock { surface };
    const int32_t width = surface->width();
    const int32_t height = surface->height();
    const int32_t stride = surface->getRowBytes();
    const uint8_t* pixels = surface->getPixels();
    // The stride may be negative for rows that run backwards in memory, so its absolute value is
    // compared: a picture 100 wide needs at least 400 bytes a row.
    if (!pixels || width <= 0 || height <= 0 || std::abs(stride) < width * 4)
        return;
    // 3. The bitmap's bytes must fit into the free memory.
    uint64_t free = 0;
    // A device that cannot tell its free memory is treated as having too little. The product is
    // taken in 64 bits: a stride of 4000 and a height of 500 need 2,000,000 bytes free.
    if (!m_backend->freeMemory(&free) || free < uint64_t(std::abs(stride)) * uint64_t(height)) {
        postSaveResult(cameraroll::kOutOfMemory);
        return;
    }
    // 5. The request hears memory warnings until it has its answer.
    auto state = std::make_shared<SaveState>();
    CorePlayer* player = m_player;
    const uint32_t target = id();
    // Captures the player, the id and the shared state but not this, because the backend may
    // answer on another thread and after the operation is gone.
    auto answer = [player, target, state](int32_t errorId) {
        // exchange returns the old value: the first caller sees false and posts, a later one sees
        // true and does nothing.
        if (state->answered.exchange(true))
            return;
        if (player)
            player->postNetworkMessage(new SaveResultMessage(target, errorId));
    };
    // The observer removes itself while it runs. That works because deliverMemoryWarning calls it
    // from a copy of the map and without holding the lock.
    state->observer = medialibrary::addMemoryWarningObserver([state, answer] {
        // Set before the answer goes out, so a write that is due from now on is refused by
        // stillWanted.
        state->memoryWarning = true;
        medialibrary::removeMemoryWarningObserver(state->observer);
        answer(cameraroll::kOutOfMemory);
    });
    // 6-7. The surface's premultiplied words, as a picture.
    auto image = std::make_shared<medialibrary::PickedImage>();
    image->width = width;
    image->height = height;
    image->alphaInfo = surface->format() == kSurface32Premultiplied ? medialibrary::kAlphaPremultipliedFirst
                                                                    : medialibrary::kAlphaNoneSkipFirst;
    image->pixels.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = stride > 0 ? pixels + ptrdiff_t(y) * stride : pixels + ptrdiff_t(y) * stride;
        // Copied row by row because the picture's rows are packed and the surface's may be padded:
        // with width 3 and stride 16, 12 bytes are copied and 4 skipped. A negative stride steps
        // back through memory from the first row.
        std::memcpy(image->pixels.data() + size_t(y) * size_t(width), row, size_t(width) * 4);
    }
    // In the other formats the top byte does not count as alpha, so it is forced opaque:
    // 0x00112233 becomes 0xFF112233.
    if (surface->format() != kSurface32Premultiplied)
        for (uint32_t& word : image->pixels)
            word |= 0xFF000000u;
    // 9. Written as the JPEG of quality 1.0 unless a warning came first.
    std::vector<uint8_t> jpeg = medialibrary::encodePictureJpeg(*image, 100);
    // Ends the watch for warnings before answering. If a warning was answered already, the token
    // is gone from the map, erasing it again does nothing, and the second answer is swallowed.
    auto done = [state, answer](int32_t errorId) {
        medialibrary::removeMemoryWarningObserver(state->observer);
        answer(errorId);
    };
    if (jpeg.empty()) {
        done(cameraroll::kNotEncodable);
        return;
    }
    // The observer has already posted kOutOfMemory, so there is nothing left to answer here.
    if (state->memoryWarning) {
        medialibrary::removeMemoryWarningObserver(state->observer);
        return;
    }
    // The flag is read when the write is due and not now, so a warning that arrives between
    // hand-over and writing still stops it.
    m_backend->writeToAlbum(
        std::move(jpeg), [state] { return !state->memoryWarning.load(); }, done);
}

void MediaManagerOperation::browseForImage()
{
    startBrowse({});
}

void MediaManagerOperation::browseForImageWithOptions(const SRECT& origin, double width, double height)
{
    medialibrary::PopoverPlacement placement;
    // A rectangle without a size, such as an empty one at 50,50, does not count as a placement
    // when width and height are 0 too; its position is then dropped.
    if (width != 0 || height != 0 || origin.xmax != origin.xmin || origin.ymax != origin.ymin) {
        placement.customized = true;
        // Only the width is held to limits, so an infinite width becomes kPopoverMaxWidth; the
        // height is passed on as given.
        placement.width = std::clamp(width, cameraroll::kPopoverMinWidth, cameraroll::kPopoverMaxWidth);
        placement.height = height;
        placement.x = origin.xmin;
        placement.y = origin.ymin;
        // Edges become sizes: xmin 10 and xmax 110 give x 10 and rectWidth 100.
        placement.rectWidth = origin.xmax - origin.xmin;
        placement.rectHeight = origin.ymax - origin.ymin;
    }
    startBrowse(placement);
}

void MediaManagerOperation::startBrowse(const medialibrary::PopoverPlacement& placement)
{
    if (!m_backend) {
        postBrowseResult(cameraroll::kNoMediaLibrary, false);
        return;
    }
    // The refused operation never sets its own m_browsing, so when it finishes it cannot clear the
    // flag of the picker that is showing.
    if (g_browseInProgress) {
        postBrowseResult(cameraroll::kBusy, false);
        return;
    }
    // Both flags are set before the picker is shown, because pickerAnswered ignores an answer that
    // finds m_browsing false.
    g_browseInProgress = true;
    m_browsing = true;
    m_placement = placement;
    m_backend->showLibraryPicker(this, placement);
}

void MediaManagerOperation::endBrowse()
{
    // An operation that is not browsing must leave the shared flag alone, as it may belong to
    // another one.
    if (!m_browsing)
        return;
    m_browsing = false;
    g_browseInProgress = false;
    // Closed while its picker was up: finishing was put off until now.
    if (isClosed())
        setFinished(true);
}

void MediaManagerOperation::pickerAnswered(const medialibrary::PickerAnswer& answer)
{
    // Only the first answer counts; endBrowse below clears m_browsing.
    if (!m_browsing)
        return;
    using Kind = medialibrary::PickerAnswer::Kind;
    // A tap beside a full-screen picker touches nothing.
    if (answer.kind == Kind::Outside && !(m_backend && m_backend->isLargeScreen()))
        return;
    // Whatever is not a picture takes the other branch and is reported as a cancel: Cancel, Video,
    // Image without a picture, and Outside on a large screen.
    if (answer.kind == Kind::Image && answer.image) {
        std::shared_ptr<medialibrary::PickedImage> image = answer.image;
        // Older content gets the picture as stored.
        if (m_player && m_player->apiLevel() > cameraroll::kUnrotatedApiLevel)
            image = medialibrary::orientImage(*image);
        auto source = std::make_unique<medialibrary::MediaBufferSource>();
        // The source gets the picture itself; it is encoded only when the stream is first loaded.
        source->setImage(std::move(image));
        if (m_player)
            m_player->postNetworkMessage(new PickedImageMessage(id(), std::move(source), "image"));
    } else {
        postBrowseResult(0, false);
    }
    // Browsing ends with the answer and not with its delivery, so a new picker may open before the
    // select event has been dispatched.
    endBrowse();
}

void MediaManagerOperation::deliverSaveResult(int32_t errorId)
{
    if (m_target && m_saveResult)
        (m_target->*m_saveResult)(errorId);
    finish();
}

void MediaManagerOperation::deliverBrowseResult(int32_t errorId, bool selected, const std::string& uri,
    const std::string& mediaType, const std::string& relativePath)
{
    // Without a target or callback the result is dropped, but the operation is still finished.
    if (m_target && m_browseResult)
        (m_target->*m_browseResult)(errorId, selected, uri, mediaType, relativePath);
    finish();
}

void MediaManagerOperation::deliverPickedImage(
    std::unique_ptr<medialibrary::MediaBufferSource> source, const std::string& mediaType)
{
    // Calls the target directly instead of through a bound callback. Without a target, the source
    // and its picture are destroyed on return.
    if (m_target)
        m_target->onImagePicked(std::move(source), mediaType);
    finish();
}

// --- PlatformMediaManager -----------------------------------------------------------------

MediaManagerOperation* PlatformMediaManager::createOperation()
{
    return new MediaManagerOperation(m_player);
}

bool PlatformMediaManager::supportsAddBitmapData()
{
    // Looked up afresh on each call, so a backend registered later changes the answer; an
    // operation keeps the one it started with.
    auto backend = medialibrary::mediaLibraryBackend();
    return backend && backend->supportsAddBitmapData();
}

bool PlatformMediaManager::supportsBrowseForImage()
{
    auto backend = medialibrary::mediaLibraryBackend();
    return backend && backend->supportsBrowseForImage();
}

int32_t PlatformMediaManager::permissionStatus()
{
    const int version = m_player ? m_player->currentQMVVersion() : PermissionManager::kLatestContent;
    return PermissionManager::getInstance().status(PermissionManager::CameraRoll, version);
}

// --- CameraRollClass ----------------------------------------------------------------------

CameraRollClass::CameraRollClass(VTable* cvtable)
    : ClassClosure(cvtable)
    , m_manager(std::make_unique<PlatformMediaManager>(medialibraryrules::playerOf(this)))
{
}

CameraRollClass::~CameraRollClass() = default;

bool CameraRollClass::getSupportsAddBitmapData()
{
    // A worker gets false without the backend being asked.
    return !medialibraryrules::inWorker(this) && m_manager->supportsAddBitmapData();
}

bool CameraRollClass::getSupportsBrowseForImage()
{
    return !medialibraryrules::inWorker(this) && m_manager->supportsBrowseForImage();
}

String* CameraRollClass::getPermissionStatus()
{
    // Workers are told denied without a query, in line with the constructor, which refuses them.
    const int32_t status = medialibraryrules::inWorker(this) ? int32_t(PermissionManager::kDenied)
                                                             : m_manager->permissionStatus();
    return core()->newStringLatin1(PermissionManager::statusText(status));
}

// --- CameraRollObject ---------------------------------------------------------------------

MediaManagerOperation* CameraRollObject::newOperation()
{
    auto* type = static_cast<CameraRollClass*>(
        static_cast<PlayerToplevel*>(toplevel())->platformClass(platformlib::classes::CameraRoll));
    // If the class object cannot be had, the operation is made directly, with the player this
    // object belongs to.
    MediaManagerOperation* operation = type ? type->manager()->createOperation()
                                            : new MediaManagerOperation(medialibraryrules::playerOf(this));
    // Remembers only the newest operation; one started earlier runs on and still reports to its
    // own target.
    m_lastOperation = operation;
    return operation;
}

void CameraRollObject::permissionCheck()
{
    medialibraryrules::requirePermission(this, PermissionManager::CameraRoll, "CameraRoll");
}

void CameraRollObject::requestPermission()
{
    // No permissionCheck here, unlike in the two calls below: script must be able to ask while
    // permission is not yet granted.
    newOperation()->requestPermission(this, &CameraRollObject::onPermissionStatus);
}

void CameraRollObject::addBitmapData(BitmapDataObject* bitmapData)
{
    // The checks throw in a fixed order: permission, null argument, disposed bitmap, missing
    // surface. They all come before newOperation, so a refused call leaves no operation behind.
    permissionCheck();
    static_cast<PlayerToplevel*>(toplevel())->checkNull(bitmapData, "bitmapData");
    if (bitmapData->isDisposed())
        toplevel()->throwArgumentError(kInvalidBitmapData);
    BitmapDataCore* core = bitmapData->requireCore(true);
    PixelSurface* surface = core ? core->surface() : nullptr;
    if (!surface)
        toplevel()->throwArgumentError(kInvalidParameter);
    MediaManagerOperation* operation = newOperation();
    // Bound before the start, so that the target is in place for whatever result follows.
    operation->bindSaveResult(this, &CameraRollObject::onSaveResult);
    operation->addBitmapData(surface);
}

void CameraRollObject::browseForImage(CameraRollBrowseOptionsObject* options)
{
    permissionCheck();
    double width = 0;
    double height = 0;
    SRECT origin { 0, 0, 0, 0 };
    // Null options leave the zeros standing, which leads to the plain picker below.
    if (options) {
        width = options->getWidth();
        height = options->getHeight();
        origin = rectangleToIntegerRect(options->getOrigin());
    }
    MediaManagerOperation* operation = newOperation();
    operation->bindBrowseResult(this, &CameraRollObject::onBrowseResult);
    // The same test as in browseForImageWithOptions, so a call from here that takes this branch
    // gets a customized placement.
    if (width != 0 || height != 0 || origin.xmin != origin.xmax || origin.ymin != origin.ymax)
        operation->browseForImageWithOptions(origin, width, height);
    else
        operation->browseForImage();
}

void CameraRollObject::onSaveResult(int32_t errorId)
{
    TvmCore* c = core();
    if (errorId != 0)
        dispatchErrorEventForId(c->internStringLatin1("error"), false, false, errorId);
    else
        dispatchEventOfType(c->internStringLatin1("complete"), false, false);
}

void CameraRollObject::onBrowseResult(int32_t errorId, bool selected, const std::string& uri,
    const std::string& mediaType, const std::string& relativePath)
{
    TvmCore* c = core();
    // The error is tested before selected: a busy picker arrives with selected false too, and must
    // become an error event and not a cancel.
    if (errorId != 0)
        dispatchErrorEventForId(c->internStringLatin1("error"), false, false, errorId);
    else if (!selected)
        dispatchEventOfType(c->internStringLatin1("cancel"), false, false);
    else
        dispatchMediaEventForFile(
            this, "select", false, false, uri.c_str(), mediaType.c_str(), relativePath.c_str());
}

void CameraRollObject::onImagePicked(
    std::unique_ptr<medialibrary::MediaBufferSource> source, const std::string& mediaType)
{
    InputMediaStreamObject* stream = InputMediaStreamObject::create(toplevel());
    // Without a stream no event is dispatched, and the source is destroyed on return.
    if (!stream)
        return;
    // Attached before the event goes out, so that a select handler already finds the stream with
    // its source.
    InputMediaStreamObject::attachSource(stream, std::move(source));
    dispatchMediaEventForStream(this, "select", false, false, stream, mediaType.c_str());
}

void CameraRollObject::onPermissionStatus(int32_t status)
{
    TvmCore* c = core();
    dispatchPermissionEvent(c->internStringLatin1("permissionStatus"), false, false,
        c->newStringLatin1(PermissionManager::statusText(status)));
}

// public function CameraRoll()
void CameraRoll_construct(CameraRollObject* self, MethodEnv* env)
{
    // The worker check comes first, then the sandbox check; an object that fails either does not
    // reach the superclass constructor.
    medialibraryrules::requireMainPlayer(self);
    medialibraryrules::requireApplicationSandbox(self);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// --- CameraRollBrowseOptionsObject ----------------------------------------------------------

namespace {

// Not negative and not NaN (positive infinity is a size).
bool isSize(double value)
{
    return !std::isnan(value) && value >= 0;
}

} // namespace

void CameraRollBrowseOptionsObject::setWidth(double value)
{
    // Checked before the store, so a refused value leaves the old width in place.
    if (!isSize(value))
        toplevel()->throwArgumentError(kInvalidParameter);
    m_width = value;
}

void CameraRollBrowseOptionsObject::setHeight(double value)
{
    if (!isSize(value))
        toplevel()->throwArgumentError(kInvalidParameter);
    m_height = value;
}

ScriptObject* CameraRollBrowseOptionsObject::getOrigin()
{
    // Builds a new rectangle on each call, so changing the returned object does not move m_origin;
    // script has to assign it back.
    const Atom rect = static_cast<PlayerToplevel*>(toplevel())
                          ->newRectangle(m_origin.xmin, m_origin.ymin, m_origin.xmax - m_origin.xmin,
                              m_origin.ymax - m_origin.ymin);
    return atomPointer<ScriptObject>(rect);
}

void CameraRollBrowseOptionsObject::setOrigin(ScriptObject* value)
{
    // A missing rectangle is refused before anything is read from it.
    static_cast<PlayerToplevel*>(toplevel())->checkNull(value, "origin");
    Toplevel* top = toplevel();
    TvmCore* c = core();
    auto number = [&](const char* name) {
        // Reads by public property name, so the value only needs these properties; each is
        // converted to a number.
        return c->atomToNumber(top->getPublicProperty(value->toAtom(), c->internStringLatin1(name)));
    };
    const double x = number("x");
    const double y = number("y");
    const double width = number("width");
    const double height = number("height");
    // x and y may be negative but not NaN, while width and height must also pass isSize: x -5 with
    // width 0 is accepted.
    if (std::isnan(x) || std::isnan(y) || !isSize(width) || !isSize(height))
        top->throwArgumentError(kInvalidParameter);
    // Kept as whole numbers, so getOrigin returns the converted rectangle and not the fractions
    // script passed in.
    m_origin = rectangleToIntegerRect(value);
}

// public function CameraRollBrowseOptions()
void CameraRollBrowseOptions_construct(CameraRollBrowseOptionsObject* self, MethodEnv* env)
{
    // Only the sandbox is required here; unlike CameraRoll, the options object has no worker
    // check.
    medialibraryrules::requireApplicationSandbox(self);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

} // namespace tvmplus
