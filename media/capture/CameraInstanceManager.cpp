// media/capture/CameraInstanceManager.cpp
#include "media/capture/CameraInstanceManager.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>

#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/ScriptAtom.h"
#include "media/capture/PlatformCameraManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerNetworkServices.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/platform/PlayerSettings.h"

namespace {

// Every live manager, so that a rescan keeps the cameras other players use.
std::mutex g_managersLock;
// The pointers are not owned. A manager enters when getCamera makes its first instance and leaves
// in clear, which its destructor runs, so an entry does not outlive its manager.
std::set<CameraInstanceManager*> g_managers;

// Accepts a plain decimal index: "0" and "12" pass, while "007", the empty string and "-1", the
// name of a vanished camera, do not. Nine digits at most keep the later std::stoul from
// overflowing.
bool canonicalIndex(const std::string& name)
{
    if (name.empty() || name.size() > 9)
        return false;
    if (name != "0" && name[0] == '0')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

} // namespace

// Counts an instance as soon as it exists, whether or not it is capturing at the moment: the test
// is on its device pointer, not on the device's use count.
bool cameraInUse(const CoreCamera* device)
{
    std::lock_guard guard(g_managersLock);
    for (CameraInstanceManager* manager : g_managers)
        for (const auto& instance : manager->instances())
            if (instance->device() == device)
                return true;
    return false;
}

CameraInstanceManager::~CameraInstanceManager()
{
    clear(*m_player);
}

CameraInstanceManager& CameraInstanceManager::of(CorePlayer* player)
{
    // The cast below holds only while nothing but a CameraInstanceManager is put into this slot.
    std::unique_ptr<CorePlayer::CaptureInstanceList>& slot = player->networkServices().captureInstances();
    if (!slot)
        slot = std::make_unique<CameraInstanceManager>(player);
    return static_cast<CameraInstanceManager&>(*slot);
}

// The manager keeps ownership, and the pointer stays valid until clear. A default and a named
// request never share an instance: null and "0" may both lead to device 0 and still give two.
CameraInstance* CameraInstanceManager::getCamera(const char* name, const void* domain)
{
    // Without a name: the device of the first default instance, else
    // the settings' default.
    const bool named = name != nullptr;
    std::string wanted;
    if (named) {
        wanted = name;
    } else {
        auto first = std::find_if(
            m_instances.begin(), m_instances.end(), [](const auto& i) { return i->isDefault(); });
        // An existing default instance outranks the settings, so content of another domain that
        // asks for the default gets the same device.
        wanted = first != m_instances.end() ? (*first)->device()->name() : defaultCameraIndex();
    }
    // The device by that name, if the platform has one.
    PlatformCameraManager& cameras = PlatformCameraManager::instance();
    CoreCamera* device = cameras.find(wanted.c_str());
    if (!device)
        return nullptr;
    // One instance per device, kind and security domain.
    for (const auto& instance : m_instances)
        if (instance->device() == device && instance->isDefault() == !named && instance->domain() == domain)
            return instance.get();
    // The first instance makes this manager one the devices tell of changes.
    if (m_instances.empty()) {
        std::lock_guard guard(g_managersLock);
        g_managers.insert(this);
    }
    m_instances.push_back(std::make_unique<CameraInstance>(m_player, device, !named, domain));
    return m_instances.back().get();
}

std::vector<std::string> CameraInstanceManager::names()
{
    PlatformCameraManager& cameras = PlatformCameraManager::instance();
    std::lock_guard guard(cameras.lock());
    cameras.find("999999");
    std::vector<std::string> result;
    for (const auto& camera : cameras.cameras()) {
        const std::string& name = camera->core->name();
        if (!canonicalIndex(name))
            continue;
        const size_t index = size_t(std::stoul(name));
        // The position in the result is the camera's index, so gaps stay as empty strings: cameras
        // "0" and "2" give three entries with an empty one in the middle.
        if (result.size() <= index)
            result.resize(index + 1);
        result[index] = camera->platform->getName();
    }
    return result;
}

// Walks the indices from 0 up to the first one without a device. The answer "0" at the end does
// not promise a camera; getCamera still looks it up and may return null.
std::string CameraInstanceManager::defaultCameraIndex()
{
    PlayerSettings& settings = m_player->settings();
    std::string setting;
    const ScriptAtom stored = settings.getValue("defaultcamera");
    if (stored.isText() && stored.stringValue())
        setting = std::string(stored.stringValue()->utf8());
    PlatformCameraManager& cameras = PlatformCameraManager::instance();
    for (int32_t i = 0; i < 9999; ++i) {
        CoreCamera* device = cameras.find(std::to_string(i).c_str());
        if (!device)
            break;
        const std::string display = device->platform()->getName();
        if (!setting.empty()) {
            // The setting holds a display name rather than an index, so the choice follows the
            // device when its index changes. With a setting that matches nothing, the setting is
            // left alone and the result is "0".
            if (display == setting)
                return std::to_string(i);
            continue;
        }
        // Capture drivers of old desktop cards are never a good default.
        const std::string lower = lowerAscii(display);
        if (lower.find("vfw") == std::string::npos && lower.find("ati") == std::string::npos) {
            // Storing the pick makes later calls take the branch above, so the name filter applies
            // only while no setting exists.
            settings.setValue("defaultcamera",
                ScriptAtom::string(
                    StringRep16::fromCString(m_player, display.c_str(), m_player->currentQMVVersion())));
            return std::to_string(i);
        }
    }
    return "0";
}

void CameraInstanceManager::rescan()
{
    PlatformCameraManager& cameras = PlatformCameraManager::instance();
    // The cameras that are not retired below go when this local list is destroyed on return.
    PlatformCameraManager::CameraList gone = cameras.rescan();
    for (auto& camera : gone) {
        // A camera some player still shows stays, without an index.
        if (cameraInUse(camera->core.get()))
            cameras.retire(std::move(camera));
    }
}

bool CameraInstanceManager::updateAll(CorePlayer& /*player*/)
{
    bool drawn = false;
    // The size is read again each round and no iterator is kept, so an instance added during an
    // update does no harm. The |= runs every update even after one has drawn.
    for (size_t i = 0; i < m_instances.size(); ++i)
        drawn |= m_instances[i]->update();
    return drawn;
}

void CameraInstanceManager::clear(CorePlayer& /*player*/)
{
    // The instances go before the lock is taken, so their destructors do not run under this
    // non-recursive mutex. Erasing a manager that never registered does nothing.
    m_instances.clear();
    std::lock_guard guard(g_managersLock);
    g_managers.erase(this);
}

bool CameraInstanceManager::owns(const CameraInstance* instance) const
{
    // Compares addresses only and never follows the pointer, so a stale one may be passed.
    return std::any_of(
        m_instances.begin(), m_instances.end(), [instance](const auto& i) { return i.get() == instance; });
}

CameraInstance* CameraInstanceManager::findByScriptAtom(ScriptAtom value) const
{
    value = value.resolved();
    if (!value.isObject() || value.objectValue()->kind() != kKindCamera)
        return nullptr;
    // The kind test above must come before this cast. The owns test then turns away instances of
    // another player and ones already destroyed.
    auto* instance = static_cast<CameraInstance*>(value.objectValue()->nativeData());
    return instance && owns(instance) ? instance : nullptr;
}
