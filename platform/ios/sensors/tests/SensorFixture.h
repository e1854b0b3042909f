// platform/ios/sensors/tests/SensorFixture.h: a platform player, the
// device's hub, and listeners that belong to the player and record what
// the sources tell them. The device's location state and the main queue
// are emptied around each test.
#pragma once

#include "platform/ios/player/tests/PlayerFixture.h"
#include "platform/ios/sensors/CTDeviceServices.h"
#include "platform/ios/sensors/LocationManager.h"
#include "platform/ios/sensors/MainQueue.h"
#include "platform/ios/sensors/StageOrientation.h"
#include "player/sensors/SensorObject.h"

#include <string>
#include <vector>

class RecordingListener : public SensorObject {
public:
    explicit RecordingListener(CorePlayer* player = nullptr)
        : m_player(player)
    {
    }
    CorePlayer* corePlayer() const override { return m_player; }
    void dispatchStatus(bool muted) override { heard.push_back(muted ? "muted" : "unmuted"); }
    void dispatchPermissionStatus(const char* status) override
    {
        SensorObject::dispatchPermissionStatus(status);
        heard.push_back(status);
    }

    std::vector<std::string> heard;

private:
    CorePlayer* m_player;
};

class SensorFixture : public PlayerFixture {
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        LocationManager::resetDevice();
        MainQueue::shared().drain();
    }
    void TearDown() override
    {
        stageorientation::setReader(nullptr);
        MainQueue::shared().drain();
        LocationManager::resetDevice();
        PlayerFixture::TearDown();
    }
    // Runs the main queue until it is empty (blocks may post more).
    void runMainQueue()
    {
        while (MainQueue::shared().drain() > 0) { }
    }

    CTDeviceServices hub { &globals };
};
