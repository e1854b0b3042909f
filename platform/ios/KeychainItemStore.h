// platform/ios/KeychainItemStore.h
//
// KeychainItemStore: the device's secure store of named byte items, as the
// encrypted local store keeps them. Every item carries the store's label
// and its name as the account; the label's items are what reset removes.
// Items never lie in the clear on disk: the device's store is the
// desktop's Secret Service, and where none answers there is no store.
// Tests install one in memory.
//
// Each operation answers 0 (done) or 1 (the store failed); looking up an
// item that does not exist is 0 with found false.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class KeychainItemStore {
public:
    static constexpr const char* kLabel = "Korvath.APS";

    virtual ~KeychainItemStore() = default;
    virtual int set(const std::string& name, const uint8_t* bytes, size_t length) = 0;
    // digest: the application digest stored with the item, when the store
    // keeps one (this platform's stores never do).
    virtual int get(
        const std::string& name, bool& found, std::vector<uint8_t>& data, std::vector<uint8_t>& digest)
        = 0;
    virtual int remove(const std::string& name) = 0;
    virtual int reset() = 0;

    // The store of this device: the installed one, else the Secret Service
    // when it answers (asked once), else null.
    static KeychainItemStore* device();
    // Replaces the device's store (tests); null asks the Secret Service again.
    static void install(std::unique_ptr<KeychainItemStore> store);
};

// Items of every label in process memory, as one keychain holds them.
class InMemoryKeychain {
public:
    using Key = std::pair<std::string, std::string>; // label, account
    std::mutex lock;
    std::map<Key, std::vector<uint8_t>> items;
};

class InMemoryKeychainItemStore final : public KeychainItemStore {
public:
    InMemoryKeychainItemStore(std::shared_ptr<InMemoryKeychain> keychain, std::string label = kLabel)
        : m_keychain(std::move(keychain))
        , m_label(std::move(label))
    {
    }
    int set(const std::string& name, const uint8_t* bytes, size_t length) override;
    int get(const std::string& name, bool& found, std::vector<uint8_t>& data,
        std::vector<uint8_t>& digest) override;
    int remove(const std::string& name) override;
    int reset() override;

    // The next operation fails (as a store that cannot be reached).
    bool failNext = false;

private:
    std::shared_ptr<InMemoryKeychain> m_keychain;
    std::string m_label;
};

// The desktop's Secret Service; null when none answers.
std::unique_ptr<KeychainItemStore> makeSecretServiceItemStore();
