#pragma once

// A self-signed certificate and its key, made by openssl in a folder of their own that goes away
// with them. The certificate is its own CA: trusting its file trusts the server that shows it.

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace wabah::socket_test {

class TestCertificate {
 public:
  // `altNames` as openssl takes them ("DNS:localhost,IP:127.0.0.1"); empty: none, so the name
  // stands in the subject only.
  explicit TestCertificate(const std::string& commonName, const std::string& altNames = "")
      : folder_(std::filesystem::temp_directory_path() /
                ("wabah-cert-" + std::to_string(getpid()) + "-" + std::to_string(counter_++))) {
    std::filesystem::create_directories(folder_);
    std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj '/CN=" +
        commonName + "'";
    if (!altNames.empty()) command += " -addext 'subjectAltName=" + altNames + "'";
    command += " -keyout '" + Key() + "' -out '" + Certificate() + "' >/dev/null 2>&1";
    made_ = std::system(command.c_str()) == 0;
  }
  ~TestCertificate() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;

  bool Made() const { return made_; }
  std::string Certificate() const { return (folder_ / "cert.pem").string(); }
  std::string Key() const { return (folder_ / "key.pem").string(); }
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  static inline std::atomic<int> counter_{0};
  std::filesystem::path folder_;
  bool made_ = false;
};

}  // namespace wabah::socket_test
