/*
 * Builds a panel with a result text and a button whose click posts a fixed JSON body through the
 * App's HTTP client. The completion replaces the text with the outcome.
 */
#include "web/http_test_scene.h"

#include "platform/app.h"
#include "platform/button.h"
#include "platform/text.h"
#include "web/web_front_end.h"

namespace wabah::web {

void BuildHttpTestScene(platform::App& app) {
  platform::Scene& scene = app.GetScene();
  platform::SceneObject& panel = scene.CreateObject("HttpTestPanel");
  auto& result = scene.CreateObject("HttpResult", &panel).AddComponent<platform::Text>("waiting");
  platform::SceneObject& send = scene.CreateObject("SendButton", &panel);
  scene.CreateObject("Caption", &send).AddComponent<platform::Text>("Send");
  std::string url = PageQueryParameter("url");
  send.AddComponent<platform::Button>().OnClick().AddListener([&app, &result, url] {
    platform::HttpRequest request;
    request.url = url;
    // The raw string keeps the JSON escapes, so the value parses to p, a quote, q, a backslash and
    // ü.
    request.body = R"({"UserId":"budi","Password":"p\"q\\ü"})";
    request.headers = {{"Content-Type", "application/json"}, {"Access-Control-Allow-Origin", "*"}};
    uint64_t sentInFrame = app.GetClock().FrameCount();
    result.SetText("sent");
    // The text may be gone when the completion runs, so the completion checks this weak reference
    // before it touches result.
    platform::WeakRef<platform::Component> alive = result.Ref();
    app.GetHttp().Post(std::move(request), [&app, &result, alive, sentInFrame](const platform::HttpResult& done) {
      if (!alive.Get()) return;
      bool later = app.GetClock().FrameCount() > sentInFrame;
      result.SetText("status=" + std::to_string(done.status) + " error=" + done.error + " text=" + done.text +
                     " later=" + (later ? "yes" : "no"));
    });
  });
}

}  // namespace wabah::web
