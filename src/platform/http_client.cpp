/*
 * Collects finished requests as ready-to-call closures under a mutex and gives them out in one
 * batch, so that callbacks run where the taker calls them and not where the transfer ended.
 */
#include "platform/http_client.h"

#include <memory>

namespace wabah::platform {

std::vector<std::function<void()>> HttpClient::TakeCompleted() {
  std::lock_guard lock(mutex_);
  // Swapping in an empty list lets the caller run the callbacks after the lock is released, so one
  // that queues another completion does not deadlock.
  return std::exchange(completed_, {});
}

void HttpClient::QueueCompletion(HttpCompletion completion, HttpResult result) {
  auto shared = std::make_shared<HttpResult>(std::move(result));
  std::lock_guard lock(mutex_);
  completed_.push_back([completion = std::move(completion), shared] {
    if (completion) completion(*shared);
  });
}

const char* HttpClient::ReasonPhrase(int status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    case 422:
      return "Unprocessable Entity";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      // A code without its own phrase is named by its range: 507 gives Server Error, 418 gives
      // Client Error, as does anything else below 500.
      return status >= 500 ? "Server Error" : "Client Error";
  }
}

std::string HttpClient::StatusErrorText(int status) {
  return "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status);
}

}  // namespace wabah::platform
