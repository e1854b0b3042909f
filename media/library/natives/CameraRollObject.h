// media/library/natives/CameraRollObject.h
//
// CameraRollClass: the class object of CameraRoll; it owns the player's
// PlatformMediaManager. CameraRollObject: the native half of an instance;
// its callbacks turn a request's result into its one event.
//
// MediaManagerOperation: one request (a save, a browse, a permission
// question). It is one of the player's asynchronous objects: its result
// comes back to the player's thread as a message (SaveResultMessage,
// BrowseResultMessage, PickedImageMessage), and once one has been
// delivered the operation closes, so a later result of the same request is
// dropped: each request ends in at most one event. It keeps its CameraRoll
// alive until the registry deletes it; a picker on the screen keeps the
// operation from being deleted. Without a platform back end the requests
// end at once with error 2037 and the permission is never answered.
//
// Only one browse runs at a time in the process: a browse asked meanwhile
// ends with error 2041 while the first goes on.
#pragma once

#include "media/library/MediaBuffer.h"
#include "media/library/MediaLibraryBackend.h"
#include "net/access/ASyncObject.h"
#include "platform/ios/sensors/PermissionManager.h"
#include "player/display/DisplayGeometry.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <cstdint>
#include <memory>
#include <string>

class CorePlayer;
class PixelSurface;

namespace VHgc {
class GCRoot;
}

namespace tvmplus {

class BitmapDataObject;
class CameraRollBrowseOptionsObject;
class CameraRollObject;

namespace cameraroll {
constexpr int32_t kNoMediaLibrary = 2037;
constexpr int32_t kSaveFailed = 2038;
constexpr int32_t kNotEncodable = 2015;
constexpr int32_t kOutOfMemory = 3004;
constexpr int32_t kBusy = 2041;
// The content API level above which picked pictures are turned upright.
constexpr int32_t kUnrotatedApiLevel = 55;
// What a customized popover's width is clamped to.
constexpr double kPopoverMinWidth = 320;
constexpr double kPopoverMaxWidth = 600;
// Whether a browse is showing its picker (main thread).
bool browseInProgress();
} // namespace cameraroll

class MediaManagerOperation final : public ASyncObject,
                                    public PermissionRequester,
                                    public medialibrary::PickerClient {
public:
    using SaveResult = void (CameraRollObject::*)(int32_t errorId);
    using BrowseResult = void (CameraRollObject::*)(int32_t errorId, bool selected, const std::string& uri,
        const std::string& mediaType, const std::string& relativePath);
    using PermissionResult = void (CameraRollObject::*)(int32_t status);

    explicit MediaManagerOperation(CorePlayer* player);
    ~MediaManagerOperation() override;

    void bindSaveResult(CameraRollObject* target, SaveResult callback);
    void bindBrowseResult(CameraRollObject* target, BrowseResult callback);
    void bindPermissionResult(CameraRollObject* target, PermissionResult callback);

    void requestPermission(CameraRollObject* target, PermissionResult callback);
    // The surface is read at once; the result comes later.
    void addBitmapData(PixelSurface* surface);
    void browseForImage();
    void browseForImageWithOptions(const SRECT& origin, double width, double height);

    // The player's thread: the result messages.
    void deliverSaveResult(int32_t errorId);
    void deliverBrowseResult(int32_t errorId, bool selected, const std::string& uri,
        const std::string& mediaType, const std::string& relativePath);
    void deliverPickedImage(
        std::unique_ptr<medialibrary::MediaBufferSource> source, const std::string& mediaType);

    // PermissionRequester
    void permissionAnswered(int32_t type, int32_t status) override;
    CorePlayer* corePlayer() const override { return m_player; }
    // PickerClient: the browse's picker answered (main thread).
    void pickerAnswered(const medialibrary::PickerAnswer& answer) override;

    // The player's objects close: a picker still shown goes unanswered.
    void onClose() override;
    // The placement the last browse with options asked for.
    const medialibrary::PopoverPlacement& placement() const { return m_placement; }

private:
    void setTarget(CameraRollObject* target);
    void postSaveResult(int32_t errorId);
    void postBrowseResult(int32_t errorId, bool selected);
    void startBrowse(const medialibrary::PopoverPlacement& placement);
    void endBrowse();
    // After the one result: closed and left to the registry.
    void finish();
    bool coreAlive() const { return !m_liveness.expired(); }

    CorePlayer* m_player;
    std::shared_ptr<medialibrary::MediaLibraryBackend> m_backend;
    CameraRollObject* m_target = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_targetRoot;
    std::weak_ptr<const void> m_liveness;
    SaveResult m_saveResult = nullptr;
    BrowseResult m_browseResult = nullptr;
    PermissionResult m_permissionResult = nullptr;
    // The picker of this browse is on the screen.
    bool m_browsing = false;
    bool m_permissionPending = false;
    medialibrary::PopoverPlacement m_placement;
};

class PlatformMediaManager {
public:
    explicit PlatformMediaManager(CorePlayer* player)
        : m_player(player)
    {
    }
    virtual ~PlatformMediaManager() = default;
    virtual MediaManagerOperation* createOperation();
    virtual bool supportsAddBitmapData();
    virtual bool supportsBrowseForImage();
    // A status of the player's constant strings (PermissionManager).
    virtual int32_t permissionStatus();

private:
    CorePlayer* m_player;
};

class CameraRollObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;

    // --- Natives (declaration order) ----------------------------------------------
    void requestPermission();
    void addBitmapData(BitmapDataObject* bitmapData);
    void browseForImage(CameraRollBrowseOptionsObject* options);

    // The results, on the player's thread.
    void onSaveResult(int32_t errorId);
    void onBrowseResult(int32_t errorId, bool selected, const std::string& uri, const std::string& mediaType,
        const std::string& relativePath);
    void onImagePicked(std::unique_ptr<medialibrary::MediaBufferSource> source, const std::string& mediaType);
    void onPermissionStatus(int32_t status);

    // The operation of the last request (tests look at its placement).
    MediaManagerOperation* lastOperation() const { return m_lastOperation; }

private:
    void permissionCheck();
    MediaManagerOperation* newOperation();

    MediaManagerOperation* m_lastOperation = nullptr;
};

class CameraRollClass final : public ClassClosure {
public:
    explicit CameraRollClass(VTable* cvtable);
    ~CameraRollClass() override;
    using InstanceType = CameraRollObject;

    // --- Natives (declaration order) ----------------------------------------------
    bool getSupportsAddBitmapData();
    bool getSupportsBrowseForImage();
    String* getPermissionStatus();

    PlatformMediaManager* manager() const { return m_manager.get(); }

private:
    std::unique_ptr<PlatformMediaManager> m_manager;
};

class CameraRollBrowseOptionsObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

    // --- Natives (declaration order) ----------------------------------------------
    double getWidth() const { return m_width; }
    void setWidth(double value);
    double getHeight() const { return m_height; }
    void setHeight(double value);
    ScriptObject* getOrigin();
    void setOrigin(ScriptObject* value);

    const SRECT& origin() const { return m_origin; }

private:
    double m_width = 0;
    double m_height = 0;
    SRECT m_origin { 0, 0, 0, 0 };
};

class CameraRollBrowseOptionsClass final : public ClassClosure {
public:
    explicit CameraRollBrowseOptionsClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = CameraRollBrowseOptionsObject;
};

// The rules the media library's classes share: a worker's player makes
// none (IllegalOperationError 3731), and only application content may.
namespace medialibraryrules {
bool inWorker(ScriptObject* object);
void requireMainPlayer(ScriptObject* object);
void requireApplicationSandbox(ScriptObject* object);
// PermissionError 3800 naming name unless type's status is "granted".
void requirePermission(ScriptObject* object, int32_t type, const char* name);
int32_t permissionStatus(ScriptObject* object, int32_t type);
CorePlayer* playerOf(ScriptObject* object);
} // namespace medialibraryrules

} // namespace tvmplus
