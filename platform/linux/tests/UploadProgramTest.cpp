// A file upload end to end: the main program plays the upload movie, whose
// script writes an order through File and uploads it with two form
// variables to the in-tree HTTP server (a process of its own on
// 127.0.0.1); the server's log holds the multipart body, and the movie
// traces "complete" and the server's reply.
#include "net/mediaserver/protocol/tests/MediaServerPeerProcess.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

TEST(UploadProgramTest, AFileMadeThroughFileReachesTheServerWithItsVariables)
{
    const std::string home
        = std::filesystem::temp_directory_path().string() + "/vh-upload-" + std::to_string(getpid());
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    mediaserver_peer::PeerProcess server("", {}, UPLOAD_SERVER_PATH);
    ASSERT_NE(server.port(), 0);
    std::filesystem::copy_file(VH_UPLOAD_MOVIE, home + "/upload.qmv");
    std::ofstream(home + "/upload-port.txt") << server.port();
    const ProgramRun run
        = runProgramAt(VH_PARLOUR, "--frames 100000 --png-every 0 " + home + "/upload.qmv", home);
    ASSERT_EQ(run.status, 0) << run.output;
    std::string log;
    for (const std::string& line : server.logLines())
        log += line + "\n";
    EXPECT_NE(run.output.find("HostUpload complete\n"), std::string::npos) << run.output << log;
    EXPECT_NE(run.output.find("HostUpload reply order received\n"), std::string::npos) << run.output << log;
    EXPECT_NE(log.find("request POST /orders\n"), std::string::npos) << log;
    EXPECT_NE(log.find("header Content-Type: multipart/form-data; boundary=----------"), std::string::npos)
        << log;
    for (const char* part : { "name=\"Filename\"\r\n\r\norder.txt\r\n",
             "name=\"flavour\"\r\n\r\npistachio\r\n", "name=\"scoops\"\r\n\r\n2\r\n",
             "name=\"Filedata\"; filename=\"order.txt\"\r\nContent-Type: application/octet-stream\r\n\r\n"
             "two scoops of pistachio\r\n",
             "name=\"Upload\"\r\n\r\nSubmit Query\r\n" })
        EXPECT_NE(log.find(part), std::string::npos) << part << log;
    EXPECT_NE(log.find("answered\n"), std::string::npos) << log;
    std::filesystem::remove_all(home);
}

} // namespace
