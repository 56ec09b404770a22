#pragma once

#include <memory>

#include "platform/http_client.h"

namespace wabah::platform {

// The native HTTP client: libcurl transfers on one background thread (a multi handle, so several
// requests run at once), their completions queued for the main thread. Destroying the client
// abandons transfers still running; their completions never run. Not built for the web, where the
// browser's fetch serves.
class CurlHttpClient : public HttpClient {
 public:
  explicit CurlHttpClient(long timeoutMs = 30000);
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  void Post(HttpRequest request, HttpCompletion completion) override;

 private:
  struct Worker;
  std::unique_ptr<Worker> worker_;
};

}  // namespace wabah::platform
