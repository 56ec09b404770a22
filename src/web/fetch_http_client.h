#pragma once

#include <memory>

#include "platform/http_client.h"

namespace wabah::web {

// The HTTP client of the browser build, on emscripten's fetch. The browser runs the transfer; its
// completion is queued when the browser reports the end and runs at the start of a later frame.
// A network failure (status 0) reads "Cannot connect to destination host": the browser does not
// tell a refused connection from one that broke during the response.
class FetchHttpClient final : public platform::HttpClient {
 public:
  FetchHttpClient();
  ~FetchHttpClient() override;

  void Post(platform::HttpRequest request, platform::HttpCompletion completion) override;

  // One request in flight; public for the fetch callbacks only.
  struct Pending;
  void Finish(Pending& pending, int status, std::string text);

 private:
  // Cleared when the client goes, so that requests still in flight complete into nothing.
  std::shared_ptr<FetchHttpClient*> self_;
};

}  // namespace wabah::web
