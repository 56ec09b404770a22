/*
 * Answers the requests under the login path and passes sign-ins from the calling threads to one
 * worker thread. Handle replies at once to whatever it can settle itself and queues the rest as
 * jobs that own their strings and callback. Run takes the jobs in arrival order and calls back
 * from the worker. mutex_ guards the queue and the stop flag.
 */
#include "server/front/sign_in_endpoint.h"

#include "server/accounts/sign_in_service.h"

namespace wabah::server {
namespace {

SignInEndpoint::Reply JsonReply(int status, std::string body) {
  // A token must never sit in a cache.
  return {status, std::move(body), {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}}};
}

SignInEndpoint::Reply FromAnswer(const SignInAnswer& answer) {
  SignInEndpoint::Reply reply = JsonReply(answer.status, answer.body);
  if (answer.retryAfterSeconds > 0) reply.headers.emplace_back("Retry-After", std::to_string(answer.retryAfterSeconds));
  return reply;
}

}  // namespace

SignInEndpoint::SignInEndpoint(std::shared_ptr<SignInService> service, size_t maxWaiting)
    : service_(std::move(service)), maxWaiting_(maxWaiting) {
  // Without a service no worker starts, so Handle has to turn sign-ins away before they reach the
  // queue.
  if (service_) thread_ = std::thread([this] { Run(); });
}

SignInEndpoint::~SignInEndpoint() {
  {
    // Setting the flag under the lock keeps the worker from missing it between testing its
    // condition and going to sleep.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SignInEndpoint::Handle(std::string_view method, std::string_view path, std::string body, std::string address,
                            Done done) {
  // The path must start with kPrefix, which Serves tests; substr throws on a shorter one.
  const std::string_view name = path.substr(kPrefix.size());
  if (name == "status") {
    if (method != "GET" && method != "HEAD") {
      Reply reply = JsonReply(405, R"({"error":"method not allowed"})");
      reply.headers.emplace_back("Allow", "GET, HEAD");
      return done(std::move(reply));
    }
    return done(JsonReply(200, service_ ? R"({"signIn":true})" : R"({"signIn":false})"));
  }
  if (name != "loginess" || !service_) return done(JsonReply(404, R"({"error":"not found"})"));
  if (method != "POST") {
    Reply reply = JsonReply(405, R"({"error":"method not allowed"})");
    reply.headers.emplace_back("Allow", "POST");
    return done(std::move(reply));
  }
  {
    std::lock_guard lock(mutex_);
    // The arguments are moved only when there is room, so `done` is still usable for the busy
    // answer, which runs after the lock is released.
    if (jobs_.size() < maxWaiting_) {
      jobs_.push_back(Job{std::move(body), std::move(address), std::move(done)});
      wake_.notify_one();
      return;
    }
  }
  service_->Count(SignInService::Outcome::Busy);
  done(FromAnswer(SignInService::BusyAnswer()));
}

std::string SignInEndpoint::RenderMetrics() {
  return service_ ? service_->RenderMetrics(SignInService::Clock::now()) : std::string();
}

void SignInEndpoint::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Tested before the queue, so the destructor waits for the job in hand at most; callbacks
      // still queued are not run.
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    const SignInAnswer answer = service_->Handle(job.body, job.address, SignInService::Clock::now());
    job.done(FromAnswer(answer));
  }
}

}  // namespace wabah::server
