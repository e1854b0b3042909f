// player/sharedobjects/natives/tests/EncryptedLocalStoreTest.cpp:
// items in the device's key store, held in memory here.
#include "gen/platform/EncryptedLocalStore.h"
#include "gen/builtin/BuiltinBlock.h"
#include "platform/ios/KeychainItemStore.h"
#include "player/core/vm/RuntimeServices.h"
#include "player/sharedobjects/natives/EncryptedLocalStoreClass.h"
#include "player/sharedobjects/natives/tests/SaveRun.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/vm/core/ApiVersions.h"
#include "runtime/vm/core/ScriptErrorRaise.h"

#include <filesystem>

namespace tvmplus::sharedobjects_test {
namespace {

// Drives the encrypted store's script class against a key store held in memory, so the tests can
// look at the stored items directly. The fixture installs that store, starts a player run and
// fetches the class from it. Tests run failing calls through the run's raised, which answers 0
// when nothing was thrown and leaves the error's class and message to compare. The later tests put
// their own runtime services into the core to control the privilege answer and the folders, and
// take them out again before they end.
class EncryptedLocalStoreTest : public SaveTest {
protected:
    EncryptedLocalStoreTest()
        : keychain(std::make_shared<InMemoryKeychain>())
    {
        auto store = std::make_unique<InMemoryKeychainItemStore>(keychain);
        // Taken before the move, which leaves the local pointer empty. It is valid only as long as
        // the installed store lives.
        device = store.get();
        KeychainItemStore::install(std::move(store));
        start();
        type = platformlib::EncryptedLocalStore_class<EncryptedLocalStoreClass>(run->toplevel());
    }
    // The installed store is shared by the whole process, so it is withdrawn here to keep it from
    // reaching the next test.
    ~EncryptedLocalStoreTest() override { KeychainItemStore::install(nullptr); }

    ByteArrayObject* bytes(const std::string& text)
    {
        ClassClosure* byteArray = run->toplevel()->builtinClass(builtinlib::classes::ByteArray);
        // The first slot is the receiver and is not counted: construct(0, argv) passes no
        // arguments.
        Atom argv[1] = { byteArray->toAtom() };
        auto* made = static_cast<ByteArrayObject*>(atomPointer<ScriptObject>(byteArray->construct(0, argv)));
        // Kept by the run, since the caller may allocate more objects before it uses this one.
        run->keep(made);
        made->store().write(text.data(), uint32_t(text.size()));
        return made;
    }
    std::string textOf(ByteArrayObject* array)
    {
        // A missing item then shows up as a readable mismatch instead of a null dereference.
        if (!array)
            return "(null)";
        const uint8_t* data = array->store().readableBuffer();
        // Takes the whole content from the first byte, wherever the array's position stands.
        return std::string(data, data + array->getLength());
    }

    // Shared with the installed store, so a test can count items or open a second store on the
    // same contents.
    std::shared_ptr<InMemoryKeychain> keychain;
    InMemoryKeychainItemStore* device = nullptr;
    EncryptedLocalStoreClass* type = nullptr;
};

TEST_F(EncryptedLocalStoreTest, ItemsAreSetReplacedReadAndRemoved)
{
    SaveRun& r = *run;
    // A name that was never set is an ordinary case: reading it gives null and removing it raises
    // nothing.
    EXPECT_EQ(type->getItem(r.str("never")), nullptr);
    EXPECT_EQ(r.raised([&] { type->removeItem(r.str("never")); }), 0);

    type->setItem(r.str("Key"), bytes("first"), false);
    type->setItem(r.str("Key"), bytes("second"), false);
    // The second set under the same name replaced the item; adding one would make the count 2.
    EXPECT_EQ(keychain->items.size(), 1u);
    ByteArrayObject* read = type->getItem(r.str("Key"));
    r.keep(read);
    EXPECT_EQ(textOf(read), "second");
    // The array comes back rewound, so a script can read it from the start at once.
    EXPECT_EQ(read->getPosition(), 0u);
    EXPECT_EQ(type->getItem(r.str("key")), nullptr) << "names compare exactly";

    type->removeItem(r.str("Key"));
    EXPECT_EQ(type->getItem(r.str("Key")), nullptr);
}

TEST_F(EncryptedLocalStoreTest, ResetSparesOtherLabelsItems)
{
    SaveRun& r = *run;
    // Both stores work on one keychain, so the name "a" exists twice, told apart by the label
    // alone. A reset that went by name or emptied the keychain would take the other label's item
    // too.
    InMemoryKeychainItemStore other(keychain, "another.label");
    other.set("a", reinterpret_cast<const uint8_t*>("x"), 1);
    type->setItem(r.str("a"), bytes("mine"), false);
    type->setItem(r.str("b"), bytes("mine too"), false);
    type->reset();
    EXPECT_EQ(type->getItem(r.str("a")), nullptr);
    EXPECT_EQ(type->getItem(r.str("b")), nullptr);
    bool found = false;
    std::vector<uint8_t> data, digest;
    // The status and the found flag are separate answers, so both are checked: 0 alone does not
    // show that the item is still there.
    EXPECT_EQ(other.get("a", found, data, digest), 0);
    EXPECT_TRUE(found);
}

TEST_F(EncryptedLocalStoreTest, FailuresBecomeTheErrorsOfTheirCodes)
{
    SaveRun& r = *run;
    const struct {
        const char* what;
        std::function<void()> work;
        const char* errorClass;
        const char* message;
    } cases[] = {
        { "strongly bound without a digest", [&] { type->setItem(r.str("a"), bytes("x"), true); },
            "IllegalOperationError", "An error was encountered while computing the application's digest." },
        { "a failing store",
            [&] {
                // Set inside the case's own work, right before the call, so that the failure hits
                // this set and not an earlier case.
                device->failNext = true;
                type->setItem(r.str("a"), bytes("x"), false);
            },
            "IOError", "EncryptedLocalStore database access error" },
        { "a null name", [&] { type->getItem(nullptr); }, "ArgumentError",
            "Error #2007: Parameter name must be non-null." },
        { "an empty name", [&] { type->removeItem(r.str("")); }, "ArgumentError",
            "Error #2085: Parameter name must be non-empty string." },
        { "null data", [&] { type->setItem(r.str("a"), nullptr, false); }, "ArgumentError",
            "Error #2007: Parameter data must be non-null." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The number raised returns is ignored: some of these messages carry no error number, so
        // class and text identify the error.
        r.raised(c.work);
        EXPECT_EQ(r.lastClass, c.errorClass);
        EXPECT_EQ(r.lastMessage, c.message);
    }
    // Three of the cases are sets, and none of them may leave an item behind.
    EXPECT_TRUE(keychain->items.empty());

    KeychainItemStore::install(nullptr);
    // Changes the environment of the whole process, so the variable stays unset for tests that run
    // later.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    r.raised([&] { type->getItem(r.str("a")); });
    EXPECT_EQ(r.lastClass, "MemoryError");
    EXPECT_EQ(r.lastMessage, "EncryptedLocalStore is out of memory") << "no store on this device";
}

// The runtime answers whether the calling code holds the privilege; a
// refusal is what every operation throws, before it touches the store.
class AppStoreServices final : public RuntimeServices {
public:
    ScriptObject* checkRequest(Atom request, ClassClosure*) override
    {
        // Each request is recorded in order; one that is not a string leaves a marker that fails
        // the comparison visibly.
        asked.push_back(
            atomIsString(request) ? tvmplus::textOf(atomPointer<String>(request)) : "(not a name)");
        // Null lets the operation go on.
        return refusal;
    }
    String* mapUrl(String*) override { return nullptr; }
    String* resolveUrl(String*, String*) override { return nullptr; }
    std::vector<std::string> asked;
    ScriptObject* refusal = nullptr;
};

TEST_F(EncryptedLocalStoreTest, EveryOperationAsksForTheAppStorePrivilegeFirst)
{
    SaveRun& r = *run;
    AppStoreServices services;
    // The core is given the address of a local object, so it has to be cleared before this
    // function returns.
    r.core()->setRuntimeServices(&services);
    const std::function<void()> operations[] = {
        [&] { type->setItem(r.str("a"), bytes("x"), false); },
        [&] { type->getItem(r.str("a")); },
        [&] { type->removeItem(r.str("a")); },
        [&] { type->reset(); },
    };
    for (const auto& work : operations)
        EXPECT_EQ(r.raised(work), 0);
    // The exact list of four shows that each of the four operations asked once, with the same
    // name.
    EXPECT_EQ(services.asked, std::vector<std::string>(4, "fileAppstore"));

    ClassClosure* errorType = r.toplevel()->builtinClass(builtinlib::classes::SecurityError);
    // The class is the receiver and the name becomes the error's message, hence an argument count
    // of 1.
    Atom argv[2] = { errorType->toAtom(), r.str("fileAppstore")->toAtom() };
    services.refusal = atomPointer<ScriptObject>(errorType->construct(1, argv));
    // The services object is plain C++ with a bare pointer, so the run keeps the error alive
    // across the loop.
    r.keep(services.refusal);
    for (const auto& work : operations) {
        r.raised(work);
        EXPECT_EQ(r.lastClass, "SecurityError");
        EXPECT_EQ(r.lastMessage, "fileAppstore");
    }
    // The first round ended with reset, so an item found here could only come from the refused
    // set.
    EXPECT_TRUE(keychain->items.empty()) << "a refused set stores nothing";
    r.core()->setRuntimeServices(nullptr);
}

// The store's directory is made on the first operation under the folder
// the API version in force names, from the application's ids.
class FolderServices final : public RuntimeServices {
public:
    // Grants every request, so that operations get as far as making the directory.
    ScriptObject* checkRequest(Atom, ClassClosure*) override { return nullptr; }
    String* mapUrl(String*) override { return nullptr; }
    String* resolveUrl(String*, String*) override { return nullptr; }
    std::string applicationId() const override { return "com.example.parlour"; }
    // A field rather than a constant, so that a case can choose it and change it after the path is
    // made.
    std::string publisherId() const override { return publisher; }
    std::string runtimeBaseDirectory() const override { return root + "/runtime"; }
    std::string applicationSupportDirectory() const override { return root + "/support"; }
    std::string root;
    std::string publisher;
};

TEST_F(EncryptedLocalStoreTest, TheDataPathIsMadeOnceUnderTheFolderOfTheApiVersion)
{
    // Versions 20 and 21 stand on either side of the change of folder. At 20 the path is
    // runtime/ELS/id, at 21 it is support/id/ELS, and a publisher "ABC" is joined to the id with a
    // dot.
    const struct {
        int32_t apiVersion;
        const char* publisher;
        const char* directory;
    } cases[] = {
        { kPublicUnversioned, "", "/support/com.example.parlour/ELS" },
        { 20, "", "/runtime/ELS/com.example.parlour" },
        { 21, "ABC", "/support/com.example.parlour.ABC/ELS" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.apiVersion);
        // The path is computed once per class object, so each case needs a new run and has to
        // fetch the class from it again.
        SaveRun& r = start();
        type = platformlib::EncryptedLocalStore_class<EncryptedLocalStoreClass>(r.toplevel());
        FolderServices services;
        // A root for each version, so a directory made by one case cannot satisfy the check of
        // another.
        services.root = root + "/" + std::to_string(c.apiVersion);
        services.publisher = c.publisher;
        r.core()->setRuntimeServices(&services);
        // Set before the first operation, which is when the version is used to choose the folder.
        r.core()->setApiVersion(c.apiVersion);
        EXPECT_EQ(type->dataPath(), "") << "made on first use";
        // Reading an item that does not exist is enough to make the directory.
        EXPECT_EQ(r.raised([&] { type->getItem(r.str("a")); }), 0);
        const std::string directory = services.root + c.directory;
        EXPECT_EQ(type->dataPath(), directory + "/PrivateEncryptedData");
        // Only the directory is looked for on disk; the data path inside it is compared as text.
        EXPECT_TRUE(std::filesystem::is_directory(directory));
        // Computed once: a later change of the ids does not move it.
        services.publisher = "Other";
        // In the third case a path computed afresh would contain com.example.parlour.Other, so the
        // comparison below would notice it.
        EXPECT_EQ(r.raised([&] { type->reset(); }), 0);
        EXPECT_EQ(type->dataPath(), directory + "/PrivateEncryptedData");
        // The services object ends with this pass of the loop, and the core must not keep its
        // address.
        r.core()->setRuntimeServices(nullptr);
    }
}

} // namespace
} // namespace tvmplus::sharedobjects_test
