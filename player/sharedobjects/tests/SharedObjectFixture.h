// player/sharedobjects/tests/SharedObjectFixture.h
//
// A store under a root of the test's own, and a record whose members are
// ready-made body bytes (the encoding word and the members as a script
// object would write them), so the file layer is tested without a VM.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/ios/CTFileManager.h"
#include "player/sharedobjects/BigEndianWriter.h"
#include "player/sharedobjects/SharedObjectFile.h"
#include "player/sharedobjects/SharedObjectRecord.h"

namespace tvmplus::sharedobjects_test {

using Bytes = std::vector<uint8_t>;

// The members of a = 1 in encoding 3, after the encoding word.
inline const Bytes kBodyA1 = { 0, 0, 0, 3, 0x03, 'a', 0x04, 0x01, 0x00 };
inline const Bytes kBodyB2 = { 0, 0, 0, 3, 0x03, 'b', 0x04, 0x02, 0x00 };

class BytesRecord final : public SharedObject {
public:
    using SharedObject::SharedObject;
    bool writeBody(BigEndianWriter& out) override
    {
        if (body.empty())
            return false;
        out.writeBytes(body.data(), int64_t(body.size()));
        return body.size() > 4;
    }
    bool readBody(BigEndianWriter& in, int64_t end) override
    {
        body.assign(in.data() + in.position(), in.data() + end);
        return true;
    }
    void resetData() override { body.clear(); }

    Bytes body;
};

class SharedObjectFixture : public ::testing::Test {
protected:
    SharedObjectFixture()
    {
        char pattern[] = "/tmp/vh-saves-test-XXXXXX";
        root = mkdtemp(pattern);
        CTFileManager::setHostRoot(root.c_str());
        list = std::make_unique<SharedObjectList>(nullptr, files);
    }
    ~SharedObjectFixture() override
    {
        records.clear();
        list.reset();
        SharedObjectFile::setWriteStepHook(nullptr);
        CTFileManager::clearFaults();
        CTFileManager::setHostRoot(nullptr);
        std::filesystem::remove_all(root);
    }

    SharedObjectRequest gameSlot(const std::string& name, const std::string& url = "app:/game.qmv")
    {
        SharedObjectRequest request;
        request.movieUrl = url;
        request.sandboxType = 5;
        request.name = name;
        request.hasLocalPath = true;
        request.localPath = "/";
        return request;
    }
    // A new record for request, registered and read, as getLocal makes it;
    // null when the paths are refused.
    BytesRecord* open(const SharedObjectRequest& request)
    {
        SharedObjectPaths paths;
        if (!SharedObjectStore::resolvePaths(request, list->roots(), paths))
            return nullptr;
        auto record = std::make_unique<BytesRecord>(
            *list, paths, request.name, SharedObject::kPersistent | SharedObject::kLocal);
        list->add(record.get());
        record->readFile();
        records.push_back(std::move(record));
        return records.back().get();
    }
    // The records forget their player's list, as at the next start.
    void restart()
    {
        records.clear();
        list = std::make_unique<SharedObjectList>(nullptr, files);
    }

    static Bytes fileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static void writeBytes(const std::string& path, const Bytes& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The files of a folder (no folders), sorted.
    static std::vector<std::string> filesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_regular_file())
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A whole file image of name with body.
    static Bytes imageOf(const std::string& name, const Bytes& body, const std::string& longPath = "")
    {
        BigEndianWriter out;
        bool empty = false;
        SharedObjectFile::buildImage(
            out, 0, name, longPath,
            [&](BigEndianWriter& w) {
                w.writeBytes(body.data(), int64_t(body.size()));
                return body.size() > 4;
            },
            empty);
        return Bytes(out.data(), out.data() + out.size());
    }

    std::string root;
    CTFileManager files;
    std::unique_ptr<SharedObjectList> list;
    std::vector<std::unique_ptr<BytesRecord>> records;
};

} // namespace tvmplus::sharedobjects_test
