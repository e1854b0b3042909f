// player/sharedobjects/natives/EncryptedLocalStoreClass.cpp
#include "player/sharedobjects/natives/EncryptedLocalStoreClass.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/PlatformBlock.h"
#include "platform/ios/KeychainItemStore.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/RuntimeServices.h"
#include "player/sharedobjects/natives/Utf8Text.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

constexpr int32_t kFirstSupportedVersion = 15;
constexpr int32_t kNullParameter = 2007;
constexpr int32_t kEmptyString = 2085;

// The error class and text of each code, in code order.
const struct {
    uint32_t errorClass;
    const char* message;
} kErrors[] = {
    { kClassError, "" },
    { kClassIOError, "EncryptedLocalStore database access error" },
    { kClassIOError, "EncryptedLocalStore internal error" },
    { kClassMemoryError, "EncryptedLocalStore is out of memory" },
    { kClassIllegalOperationError, "" },
    { kClassError, "EncryptedLocalStore may not use publisher IDs passed in from XVK" },
    { kClassIllegalOperationError, "An error was encountered while computing the application's digest." },
    { kClassIllegalOperationError,
        "The EncryptedLocalStore item belongs to an app with a different digest." },
    { kClassIOError, "EncryptedLocalStore is not supported on the current platform" },
    { kClassIOError, "EncryptedLocalStore version mismatch" },
};

} // namespace

EncryptedLocalStoreClass::EncryptedLocalStoreClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
}

bool EncryptedLocalStoreClass::getIsSupported()
{
    CorePlayer* player = PlayerTvmCore::of(core())->player();
    return player && player->apiLevel() >= kFirstSupportedVersion;
}

void EncryptedLocalStoreClass::processErrorCode(int32_t code)
{
    if (code == kSuccess)
        return;
    const bool known = code > 0 && code < int32_t(std::size(kErrors));
    const uint32_t errorClass = known ? kErrors[code].errorClass : kClassError;
    const char* message = known ? kErrors[code].message : "general internal error";
    Toplevel* toplevel = this->toplevel();
    ClassClosure* type = toplevel->builtinClass(errorClass);
    Atom argv[2] = { type->toAtom(), core()->newStringUTF8OrEmpty(message)->toAtom() };
    core()->throwAtom(type->construct(1, argv));
}

void EncryptedLocalStoreClass::checkName(String* name)
{
    if (!name)
        toplevel()->throwArgumentErrorName(kNullParameter, "name");
    if (name->length() == 0)
        toplevel()->throwArgumentErrorName(kEmptyString, "name");
}

void EncryptedLocalStoreClass::checkPermission()
{
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    ClassClosure* privileges = toplevel->platformClass(platformlib::classes::SecurityPrivilege);
    const Atom appStore
        = toplevel->getPublicProperty(privileges->toAtom(), core()->internStringLatin1("FILE_APPSTORE"));
    PlayerTvmCore::of(core())->enforceRequestPolicy(appStore);
}

int32_t EncryptedLocalStoreClass::commonChecks(bool setting)
{
    checkPermission();
    if (!getIsSupported())
        return setting ? kNotSupportedError : -1;
    if (!KeychainItemStore::device())
        return kOutOfMemoryError;
    RuntimeServices* services = PlayerTvmCore::of(core())->runtimeServices();
    if (services && services->publisherIdFromLauncher())
        return kPublisherIdPassedIn;
    computeDataPath();
    return kSuccess;
}

void EncryptedLocalStoreClass::computeDataPath()
{
    if (m_dataPathComputed)
        return;
    RuntimeServices* services = PlayerTvmCore::of(core())->runtimeServices();
    if (!services)
        return;
    m_dataPathComputed = true;
    std::string id = services->applicationId();
    if (const std::string publisher = services->publisherId(); !publisher.empty())
        id += "." + publisher;
    // Older API versions kept the store under the runtime's own folder.
    constexpr int32_t kFirstSupportFolderApi = 21;
    std::filesystem::path directory;
    if (PlayerTvmCore::of(core())->getDefaultApiVersion() < kFirstSupportFolderApi) {
        const std::string base = services->runtimeBaseDirectory();
        if (!base.empty())
            directory = std::filesystem::path(base) / "ELS" / id;
    } else {
        const std::string support = services->applicationSupportDirectory();
        if (!support.empty())
            directory = std::filesystem::path(support) / id / "ELS";
    }
    if (directory.empty())
        return;
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    m_dataPath = (directory / "PrivateEncryptedData").string();
}

void EncryptedLocalStoreClass::setItem(String* name, ByteArrayObject* data, bool stronglyBound)
{
    checkName(name);
    if (!data)
        toplevel()->throwArgumentErrorName(kNullParameter, "data");
    int32_t code = commonChecks(true);
    if (code == kSuccess && stronglyBound) {
        RuntimeServices* services = PlayerTvmCore::of(core())->runtimeServices();
        if (!services || services->applicationDigest().empty())
            code = kDigestComputationError;
    }
    if (code == kSuccess) {
        const uint8_t* bytes = data->store().readableBuffer();
        const std::vector<uint8_t> copy(bytes, bytes ? bytes + data->getLength() : bytes);
        code = KeychainItemStore::device()->set(utf8Text(name), copy.data(), copy.size()) == 0
            ? kSuccess
            : kDatabaseAccessError;
    }
    processErrorCode(code);
}

ByteArrayObject* EncryptedLocalStoreClass::getItem(String* name)
{
    checkName(name);
    int32_t code = commonChecks(false);
    std::vector<uint8_t> data;
    if (code == kSuccess) {
        bool found = false;
        std::vector<uint8_t> digest;
        code = KeychainItemStore::device()->get(utf8Text(name), found, data, digest) == 0
            ? kSuccess
            : kDatabaseAccessError;
        if (code == kSuccess && !digest.empty()) {
            RuntimeServices* services = PlayerTvmCore::of(core())->runtimeServices();
            const std::string own = services ? services->applicationDigest() : std::string();
            if (own.empty())
                code = kDigestComputationError;
            else if (std::string(digest.begin(), digest.end()) != own)
                code = kDigestCheckError;
        }
    }
    processErrorCode(code < 0 ? kSuccess : code);
    if (data.empty())
        return nullptr;
    ClassClosure* type = toplevel()->builtinClass(builtinlib::classes::ByteArray);
    Atom argv[1] = { type->toAtom() };
    auto* bytes = static_cast<ByteArrayObject*>(atomPointer<ScriptObject>(type->construct(0, argv)));
    bytes->store().write(data.data(), uint32_t(data.size()));
    bytes->setPosition(0);
    return bytes;
}

void EncryptedLocalStoreClass::removeItem(String* name)
{
    checkName(name);
    int32_t code = commonChecks(false);
    if (code == kSuccess)
        code = KeychainItemStore::device()->remove(utf8Text(name)) == 0 ? kSuccess : kDatabaseAccessError;
    processErrorCode(code < 0 ? kSuccess : code);
}

void EncryptedLocalStoreClass::reset()
{
    int32_t code = commonChecks(false);
    if (code == kSuccess)
        KeychainItemStore::device()->reset();
    processErrorCode(code < 0 ? kSuccess : code);
}

} // namespace tvmplus
