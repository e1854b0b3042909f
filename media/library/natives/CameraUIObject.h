// media/library/natives/CameraUIObject.h
//
// CameraUIObject: the native half of CameraUI; it owns its PlatformCameraUI.
//
// PlatformCameraUI: one capture at a time through the device's own camera
// picker. Launching with no camera source, or while a capture of any
// CameraUI runs, dispatches the error at once, inside the launching call.
// A taken picture is turned upright and delivered as a stream promise, a
// recorded video as a file promise; cancelling allows a new launch at
// once. The object is kept alive from the launch until its result.
#pragma once

#include "gen/platform/CameraUI.h"
#include "media/library/MediaLibraryBackend.h"
#include "platform/ios/sensors/PermissionManager.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <memory>
#include <string>

class CorePlayer;

namespace VHgc {
class GCRoot;
}

namespace tvmplus {

class CameraUIObject;
class InputMediaStreamObject;

struct CameraUILink {
    CameraUIObject* object = nullptr;
};

class PlatformCameraUI final : public PermissionRequester, public medialibrary::PickerClient {
public:
    enum Error : int32_t { kBusy = 1, kIOError = 2, kUnavailable = 3 };
    static const char* errorText(int32_t code);
    static int32_t errorId(int32_t code);
    // Whether a capture runs (main thread).
    static bool captureInProgress();

    PlatformCameraUI(CorePlayer* player, std::shared_ptr<CameraUILink> link);
    ~PlatformCameraUI() override;

    static bool isSupported();
    void requestPermission();
    // PermissionError 3800 "CameraUI" unless the permission is granted.
    void checkPermission();
    void launch(String* mediaType);

    void reportError(int32_t code);
    void reportCancel();
    void reportFile(const char* uri, const char* mediaType, const char* relativePath);
    void reportStream(InputMediaStreamObject* stream, const char* mediaType);
    void setKeepAlive(bool on);

    // PermissionRequester
    void permissionAnswered(int32_t type, int32_t status) override;
    CorePlayer* corePlayer() const override { return m_player; }
    // PickerClient: the camera's picker answered (main thread).
    void pickerAnswered(const medialibrary::PickerAnswer& answer) override;

private:
    CameraUIObject* object() const { return m_link ? m_link->object : nullptr; }

    CorePlayer* m_player;
    std::shared_ptr<CameraUILink> m_link;
    std::shared_ptr<medialibrary::MediaLibraryBackend> m_backend;
    CameraUIObject* m_keepAlive = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_keepAliveRoot;
    bool m_capturing = false;
    bool m_permissionPending = false;
};

class CameraUIObject final : public EventDispatcherObject {
public:
    CameraUIObject(VTable* vtable, ScriptObject* delegate);
    ~CameraUIObject() override;

    // --- Natives (declaration order) ----------------------------------------------
    void requestPermission();
    void internalLaunch(String* mediaType);

    PlatformCameraUI* platform() const { return m_platform.get(); }

    platformlib::CameraUISlots m_slots {};

private:
    friend void CameraUI_construct(CameraUIObject*, MethodEnv*);
    std::shared_ptr<CameraUILink> m_link;
    std::unique_ptr<PlatformCameraUI> m_platform;
};

class CameraUIClass final : public ClassClosure {
public:
    explicit CameraUIClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = CameraUIObject;

    // --- Natives (declaration order) ----------------------------------------------
    bool getIsSupported();
    String* getPermissionStatus();

    platformlib::CameraUIClassSlots m_slots {};
};

void CameraUI_construct(CameraUIObject* self, MethodEnv* env);

} // namespace tvmplus
