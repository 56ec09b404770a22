#pragma once

#include <deque>
#include <vector>

#include "platform/http_client.h"

namespace wabah::platform {

// A scripted HTTP client for tests and headless peers. Every request is recorded. A request finds
// its answer in the script (answers given in advance, used in order), or else waits until the test
// finishes it with CompleteNext. Either way its completion arrives in a later frame, as with a real
// transfer.
class FakeHttpClient : public HttpClient {
 public:
  void Post(HttpRequest request, HttpCompletion completion) override;

  const std::vector<HttpRequest>& Requests() const { return requests_; }
  void ScriptResponse(HttpResult result) { script_.push_back(std::move(result)); }
  size_t WaitingCount() const { return waiting_.size(); }
  // Finishes the oldest waiting request; false when none waits.
  bool CompleteNext(HttpResult result);

 private:
  std::vector<HttpRequest> requests_;
  std::deque<HttpResult> script_;
  std::deque<HttpCompletion> waiting_;
};

}  // namespace wabah::platform
