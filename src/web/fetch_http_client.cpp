/*
 * Sends POST requests with the browser's fetch and hands each outcome on as a queued completion.
 * Post puts everything a request needs into a heap-allocated Pending, which OnFetchEnd gets back
 * through userData, passes to Finish and deletes. Success and failure share that one callback.
 */
#include "web/fetch_http_client.h"

#include <emscripten/fetch.h>

#include <cstring>
#include <vector>

namespace wabah::web {

struct FetchHttpClient::Pending {
  std::weak_ptr<FetchHttpClient*> client;
  platform::HttpRequest request;
  platform::HttpCompletion completion;
  // Null-terminated pairs of header names and values, pointing into `request`.
  std::vector<const char*> headers;
};

namespace {

void OnFetchEnd(emscripten_fetch_t* fetch) {
  auto* pending = static_cast<FetchHttpClient::Pending*>(fetch->userData);
  int status = fetch->status;
  // Copied out before the close below, which frees the fetch's data.
  std::string text = fetch->data && fetch->numBytes > 0 ? std::string(fetch->data, fetch->numBytes) : std::string();
  emscripten_fetch_close(fetch);
  // The destructor clears the shared pointer, so a response arriving after the client is gone is
  // dropped, while its Pending is still deleted.
  if (auto client = pending->client.lock(); client && *client) (*client)->Finish(*pending, status, std::move(text));
  delete pending;
}

}  // namespace

FetchHttpClient::FetchHttpClient() : self_(std::make_shared<FetchHttpClient*>(this)) {}

FetchHttpClient::~FetchHttpClient() { *self_ = nullptr; }

void FetchHttpClient::Post(platform::HttpRequest request, platform::HttpCompletion completion) {
  auto* pending = new Pending{self_, std::move(request), std::move(completion), {}};
  // The pointers are taken from the request already inside Pending; moving the strings afterwards
  // could leave them dangling. One header gives three entries: name, value, null.
  for (const auto& [name, value] : pending->request.headers) {
    pending->headers.push_back(name.c_str());
    pending->headers.push_back(value.c_str());
  }
  pending->headers.push_back(nullptr);

  emscripten_fetch_attr_t attributes;
  emscripten_fetch_attr_init(&attributes);
  std::strcpy(attributes.requestMethod, "POST");
  attributes.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attributes.requestHeaders = pending->headers.data();
  attributes.requestData = pending->request.body.data();
  attributes.requestDataSize = pending->request.body.size();
  attributes.userData = pending;
  attributes.onsuccess = OnFetchEnd;
  attributes.onerror = OnFetchEnd;
  emscripten_fetch(&attributes, pending->request.url.c_str());
}

void FetchHttpClient::Finish(Pending& pending, int status, std::string text) {
  platform::HttpResult result;
  result.status = status;
  result.text = std::move(text);
  // Status 0 means no HTTP response came. Statuses from 1 to 399 leave the error as it was
  // constructed.
  if (status == 0) {
    result.error = "Cannot connect to destination host";
  } else if (status >= 400) {
    result.error = StatusErrorText(status);
  }
  QueueCompletion(std::move(pending.completion), std::move(result));
}

}  // namespace wabah::web
