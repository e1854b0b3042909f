// media/capture/CameraInstanceManager.h
//
// CameraInstanceManager: a player's camera instances. It finds or makes
// the instance for a request (by the device's name, or the default
// camera), lists the cameras' names, chooses the default camera from the
// player's settings, rescans the devices and updates every instance once
// per network step. The cameras themselves are process-wide
// (PlatformCameraManager); a camera that vanished while an instance of
// any player still uses it stays, retired.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "legacy/objects/ScriptAtom.h"
#include "media/capture/CameraInstance.h"
#include "player/core/PlayerNetworkServices.h"

class CorePlayer;

class CameraInstanceManager final : public CaptureInstanceList {
public:
    explicit CameraInstanceManager(CorePlayer* player)
        : m_player(player)
    {
    }
    ~CameraInstanceManager() override;

    // The player's manager, made on first use.
    static CameraInstanceManager& of(CorePlayer* player);

    // The instance for name (null: the default camera) in the domain of
    // the content that asks; null when there is no such camera.
    CameraInstance* getCamera(const char* name, const void* domain);
    // Display names by index.
    std::vector<std::string> names();
    std::string defaultCameraIndex();
    void rescan();
    bool updateAll(CorePlayer& player) override;
    void clear(CorePlayer& player) override;

    bool owns(const CameraInstance* instance) const;
    // The instance whose legacy Camera object the value holds, or null.
    CameraInstance* findByScriptAtom(ScriptAtom value) const;
    const std::vector<std::unique_ptr<CameraInstance>>& instances() const { return m_instances; }

private:
    CorePlayer* m_player;
    std::vector<std::unique_ptr<CameraInstance>> m_instances;
};

// Whether a camera is in use by an instance of any player.
bool cameraInUse(const CoreCamera* device);
