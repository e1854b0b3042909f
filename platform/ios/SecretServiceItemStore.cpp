// platform/ios/SecretServiceItemStore.cpp: the device's item store over the
// desktop's Secret Service. Items are secrets of one schema whose
// attributes are the label and the account, so reset clears exactly the
// label's items. Nothing of this file throws: it runs between the C
// library's calls.
#include "platform/ios/KeychainItemStore.h"

#include <cstdlib>

#ifdef VH_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

#ifdef VH_HAVE_LIBSECRET

namespace {

const SecretSchema* schema()
{
    static const SecretSchema kSchema = { "vexa.EncryptedLocalStore", SECRET_SCHEMA_NONE,
        {
            { "label", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };
    return &kSchema;
}

// The attributes of one item, or of every item of the label.
GHashTable* attributes(const std::string& label, const std::string* account)
{
    GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(table, const_cast<char*>("label"), const_cast<char*>(label.c_str()));
    if (account)
        g_hash_table_insert(table, const_cast<char*>("account"), const_cast<char*>(account->c_str()));
    return table;
}

int failedIf(GError* error)
{
    if (!error)
        return 0;
    g_error_free(error);
    return 1;
}

class SecretServiceItemStore final : public KeychainItemStore {
public:
    int set(const std::string& name, const uint8_t* bytes, size_t length) override
    {
        GHashTable* table = attributes(kLabel, &name);
        SecretValue* value = secret_value_new(
            reinterpret_cast<const gchar*>(bytes), gssize(length), "application/octet-stream");
        GError* error = nullptr;
        const std::string title = std::string(kLabel) + " " + name;
        const gboolean stored = secret_password_storev_binary_sync(
            schema(), table, SECRET_COLLECTION_DEFAULT, title.c_str(), value, nullptr, &error);
        secret_value_unref(value);
        g_hash_table_unref(table);
        return failedIf(error) || !stored;
    }
    int get(const std::string& name, bool& found, std::vector<uint8_t>& data,
        std::vector<uint8_t>& digest) override
    {
        found = false;
        data.clear();
        digest.clear();
        GHashTable* table = attributes(kLabel, &name);
        GError* error = nullptr;
        SecretValue* value = secret_password_lookupv_binary_sync(schema(), table, nullptr, &error);
        g_hash_table_unref(table);
        if (failedIf(error))
            return 1;
        if (!value)
            return 0;
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        data.assign(
            reinterpret_cast<const uint8_t*>(bytes), reinterpret_cast<const uint8_t*>(bytes) + length);
        secret_value_unref(value);
        found = true;
        return 0;
    }
    int remove(const std::string& name) override { return clear(&name); }
    int reset() override
    {
        clear(nullptr);
        return 0;
    }

private:
    int clear(const std::string* account)
    {
        GHashTable* table = attributes(kLabel, account);
        GError* error = nullptr;
        secret_password_clearv_sync(schema(), table, nullptr, &error);
        g_hash_table_unref(table);
        return failedIf(error);
    }
};

} // namespace

std::unique_ptr<KeychainItemStore> makeSecretServiceItemStore()
{
    // Without a session bus there is no service to ask, and asking would
    // try to start one.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return nullptr;
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (failedIf(error) || !service)
        return nullptr;
    g_object_unref(service);
    return std::make_unique<SecretServiceItemStore>();
}

#else

std::unique_ptr<KeychainItemStore> makeSecretServiceItemStore()
{
    return nullptr;
}

#endif
