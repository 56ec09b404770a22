#pragma once

namespace wabah::platform {
class App;
}  // namespace wabah::platform

namespace wabah::web {

// A page for the browser test of the HTTP client, never reached by players
// (?scene=http-test&url=ADDRESS): the button "SendButton" posts a small JSON body with two
// headers to ADDRESS, and the text "HttpResult" then shows how the request ended:
// "status=200 error= text=... later=yes", "later" telling whether the completion ran in a later
// frame than the send.
void BuildHttpTestScene(platform::App& app);

}  // namespace wabah::web
