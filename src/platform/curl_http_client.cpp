// libcurl exists only in native builds.
#ifndef __EMSCRIPTEN__

#include "platform/curl_http_client.h"

#include <curl/curl.h>

#include <deque>
#include <map>
#include <thread>

namespace wabah::platform {

namespace {

// Error texts the game compares; the rest describe the failure for the diagnostic log.
std::string TransferErrorText(CURLcode code) {
  // Related curl codes share one text, so a caller sees the kind of failure rather than the exact
  // code.
  switch (code) {
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
      return "Failed to receive data";
    case CURLE_SEND_ERROR:
      return "Failed to send data";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "Cannot resolve destination host";
    case CURLE_COULDNT_CONNECT:
      return "Cannot connect to destination host";
    case CURLE_OPERATION_TIMEDOUT:
      return "Request timeout";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
      return "Unable to complete SSL connection";
    default:
      return curl_easy_strerror(code);
  }
}

// curl calls this for each chunk received, and the data has no terminating zero, hence the
// explicit length. Returning any other count than the one given would make curl abort the
// transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// curl's one-time global set-up, done before the first handle; thread-safe as a function static.
void EnsureCurlReady() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)ready;
}

}  // namespace

// Owns the background thread and the curl multi handle. A job goes from Submit through incoming to
// Start, waits in running while it transfers, and leaves by Finish, which queues its completion
// with the owner. The mutex guards only incoming and stopping; running belongs to the worker
// thread until that is joined.
struct CurlHttpClient::Worker {
  struct Job {
    HttpRequest request;
    HttpCompletion completion;
    std::string body;
    // curl does not copy this list, so it must live as long as the transfer.
    curl_slist* headers = nullptr;
  };

  explicit Worker(CurlHttpClient& owner, long timeoutMs) : owner(owner), timeoutMs(timeoutMs) {
    EnsureCurlReady();
    multi = curl_multi_init();
    // Started after multi exists, because Run uses it at once.
    thread = std::thread([this] { Run(); });
  }

  ~Worker() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    // Cuts short a poll that could otherwise sleep for up to a second before stopping is seen.
    curl_multi_wakeup(multi);
    thread.join();
    // After the join no other thread touches running, so no lock is needed. Each easy handle
    // leaves the multi handle before it is cleaned up.
    for (auto& [easy, job] : running) {
      curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
      curl_slist_free_all(job->headers);
    }
    curl_multi_cleanup(multi);
  }

  void Submit(std::unique_ptr<Job> job) {
    {
      std::lock_guard lock(mutex);
      incoming.push_back(std::move(job));
    }
    // A wakeup sent while no poll is in progress makes the next one return at once, so a job added
    // between Run's swap and its poll does not wait.
    curl_multi_wakeup(multi);
  }

  void Start(std::unique_ptr<Job> job) {
    CURL* easy = curl_easy_init();
    for (auto& [name, value] : job->request.headers) {
      job->headers = curl_slist_append(job->headers, (name + ": " + value).c_str());
    }
    curl_easy_setopt(easy, CURLOPT_URL, job->request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // Set before the body, because curl then copies exactly this many bytes and zero bytes inside
    // the body survive.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job->request.body.size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, job->request.body.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, job->headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, AppendBody);
    // The job stays at one heap address when its pointer moves into running, so this target
    // remains valid.
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &job->body);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    // Signals cannot reach the right thread in a threaded program.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_multi_add_handle(multi, easy);
    running.emplace(easy, std::move(job));
  }

  void Finish(CURL* easy, CURLcode code) {
    auto it = running.find(easy);
    std::unique_ptr<Job> job = std::move(it->second);
    running.erase(it);
    HttpResult result;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    result.status = static_cast<int>(status);
    // A transport failure takes precedence over the status. A complete 404 reply arrives as
    // CURLE_OK and gets its error from the status, with its body still passed on.
    if (code != CURLE_OK) {
      result.error = TransferErrorText(code);
    } else if (status >= 400) {
      result.error = StatusErrorText(static_cast<int>(status));
    }
    result.text = std::move(job->body);
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(job->headers);
    owner.QueueCompletion(std::move(job->completion), std::move(result));
  }

  void Run() {
    for (;;) {
      std::deque<std::unique_ptr<Job>> fresh;
      {
        std::lock_guard lock(mutex);
        if (stopping) return;
        // Taking the whole queue at once keeps the lock short; the jobs are started without it.
        fresh.swap(incoming);
      }
      for (auto& job : fresh) Start(std::move(job));
      int active = 0;
      curl_multi_perform(multi, &active);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        // The handle and code are passed by value, since removing the handle in Finish invalidates
        // message.
        if (message->msg == CURLMSG_DONE) Finish(message->easy_handle, message->data.result);
      }
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
  }

  CurlHttpClient& owner;
  long timeoutMs;
  CURLM* multi = nullptr;
  std::mutex mutex;
  bool stopping = false;
  std::deque<std::unique_ptr<Job>> incoming;
  std::map<CURL*, std::unique_ptr<Job>> running;
  std::thread thread;
};

CurlHttpClient::CurlHttpClient(long timeoutMs) : worker_(std::make_unique<Worker>(*this, timeoutMs)) {}

CurlHttpClient::~CurlHttpClient() = default;

void CurlHttpClient::Post(HttpRequest request, HttpCompletion completion) {
  auto job = std::make_unique<Worker::Job>();
  job->request = std::move(request);
  job->completion = std::move(completion);
  worker_->Submit(std::move(job));
}

}  // namespace wabah::platform

#endif  // __EMSCRIPTEN__
