// platform/ios/KeychainItemStore.cpp: the device's store and the one in
// memory.
#include "platform/ios/KeychainItemStore.h"

namespace {

std::mutex g_deviceLock;
std::unique_ptr<KeychainItemStore> g_device;
bool g_asked = false;

} // namespace

KeychainItemStore* KeychainItemStore::device()
{
    std::lock_guard<std::mutex> hold(g_deviceLock);
    if (!g_device && !g_asked) {
        g_asked = true;
        g_device = makeSecretServiceItemStore();
    }
    return g_device.get();
}

void KeychainItemStore::install(std::unique_ptr<KeychainItemStore> store)
{
    std::lock_guard<std::mutex> hold(g_deviceLock);
    g_device = std::move(store);
    g_asked = g_device != nullptr;
}

int InMemoryKeychainItemStore::set(const std::string& name, const uint8_t* bytes, size_t length)
{
    if (std::exchange(failNext, false))
        return 1;
    std::lock_guard<std::mutex> hold(m_keychain->lock);
    m_keychain->items[{ m_label, name }].assign(bytes, bytes + length);
    return 0;
}

int InMemoryKeychainItemStore::get(
    const std::string& name, bool& found, std::vector<uint8_t>& data, std::vector<uint8_t>& digest)
{
    found = false;
    data.clear();
    digest.clear();
    if (std::exchange(failNext, false))
        return 1;
    std::lock_guard<std::mutex> hold(m_keychain->lock);
    auto it = m_keychain->items.find({ m_label, name });
    if (it == m_keychain->items.end())
        return 0;
    found = true;
    data = it->second;
    return 0;
}

int InMemoryKeychainItemStore::remove(const std::string& name)
{
    if (std::exchange(failNext, false))
        return 1;
    std::lock_guard<std::mutex> hold(m_keychain->lock);
    m_keychain->items.erase({ m_label, name });
    return 0;
}

int InMemoryKeychainItemStore::reset()
{
    std::lock_guard<std::mutex> hold(m_keychain->lock);
    for (auto it = m_keychain->items.begin(); it != m_keychain->items.end();)
        it = it->first.first == m_label ? m_keychain->items.erase(it) : std::next(it);
    return 0;
}
