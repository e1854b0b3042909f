// platform/ios/services/tests/TestCertificates.h: a certificate authority
// and a server certificate signed by it, made by the openssl command in a
// directory of the test's own, removed with the object.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

class TestCertificates {
public:
    // subjectAltName: the names the server certificate holds, as the
    // openssl command writes them ("IP:127.0.0.1"); days: how long it is
    // valid from now (-1: it expired a day ago).
    explicit TestCertificates(const std::string& subjectAltName, int days = 2)
        : m_dir(std::filesystem::temp_directory_path()
            / ("vh-sock-" + std::to_string(::getpid()) + "-" + std::to_string(s_count++)))
    {
        std::filesystem::create_directories(m_dir);
        std::ofstream(m_dir / "ext") << "subjectAltName=" << subjectAltName << "\n";
        const std::string script = "cd '" + m_dir.string()
            + "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "
              "/CN=TestCA"
              " && openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=server"
              " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem"
              " -days "
            + std::to_string(days) + " -extfile ext";
        m_made = std::system(("(" + script + ") >/dev/null 2>&1").c_str()) == 0;
    }
    ~TestCertificates() { std::filesystem::remove_all(m_dir); }
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    bool made() const { return m_made; }
    std::string authority() const { return (m_dir / "ca.pem").string(); }
    std::string certificate() const { return (m_dir / "server.pem").string(); }
    std::string key() const { return (m_dir / "server.key").string(); }

private:
    static inline int s_count = 0;
    std::filesystem::path m_dir;
    bool m_made = false;
};
