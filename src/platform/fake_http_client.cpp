/*
 * Pairs each completion with a result, at once from the front of the script or later through
 * CompleteNext, and passes both to QueueCompletion, so no completion runs inside Post itself.
 */
#include "platform/fake_http_client.h"

namespace wabah::platform {

void FakeHttpClient::Post(HttpRequest request, HttpCompletion completion) {
  requests_.push_back(std::move(request));
  if (script_.empty()) {
    waiting_.push_back(std::move(completion));
    return;
  }
  HttpResult result = std::move(script_.front());
  script_.pop_front();
  QueueCompletion(std::move(completion), std::move(result));
}

bool FakeHttpClient::CompleteNext(HttpResult result) {
  if (waiting_.empty()) return false;
  HttpCompletion completion = std::move(waiting_.front());
  waiting_.pop_front();
  QueueCompletion(std::move(completion), std::move(result));
  return true;
}

}  // namespace wabah::platform
