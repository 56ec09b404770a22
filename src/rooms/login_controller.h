#pragma once

#include <string>

#include "platform/component.h"
#include "platform/weak_ref.h"
#include "rooms/sign_in_address.h"

namespace wabah::platform {
class App;
class InputField;
class SceneObject;
class Text;
struct HttpResult;
}  // namespace wabah::platform

namespace wabah::rooms {

// The menu scene's sign-in panel: sends the typed user id and password to the organisation's
// sign-in service, keeps the identity it returns for this run (in memory only), then shows the
// lobby panel in place of the form. The room service connection runs beside it and does not read
// the identity.
class LoginController : public platform::Component {
 public:
  // The message line's texts.
  static constexpr const char* kLoading = "Loading...";
  static constexpr const char* kAllDone = "All Done";
  static constexpr const char* kTryAgain = "Please Try Again";
  static constexpr const char* kInvalid = "Invalid UserId or Password";
  static constexpr const char* kReceiveFailure = "Failed to receive data";
  static constexpr const char* kReceiveGaveUp = "Failed to receive data. Please try again later";
  static constexpr const char* kNoConnection = "No connection to the sign-in service";
  static constexpr const char* kServiceFailed = "The sign-in service failed. Please try again later";
  static constexpr const char* kTooManyAttempts = "Too many attempts. Please wait a while and try again";
  static constexpr const char* kRefusedAddress = "The sign-in service must be reached over HTTPS";
  static constexpr const char* kPath = "api/v1/login/loginess";

  // A broken response is asked for again this many times, after pauses that double from the first.
  static constexpr int kReceiveRetries = 3;
  static constexpr float kFirstRetryPause = 0.5f;

  static LoginController* login(platform::App& app);

  // `baseWebURL`: the service's base address, ending in "/".
  explicit LoginController(std::string baseWebURL);

  // ---- interface ----
  platform::InputField* userField = nullptr;
  platform::InputField* passwordField = nullptr;
  platform::Text* feedbackMessage = nullptr;
  platform::WeakRef<platform::SceneObject> loadingPanel;
  platform::WeakRef<platform::SceneObject> loginPanel;
  platform::WeakRef<platform::SceneObject> roomCreatePanel;
  // Shown while the address is plain HTTP, which this machine and the local network may use.
  platform::WeakRef<platform::SceneObject> unencryptedNotice;

  const std::string baseWebURL;

  // ---- the identity of the last successful sign-in ----
  std::string user_cont;
  std::string token;
  std::string employee_id;
  std::string full_name;

  // ---- operations bound to the panel's controls ----
  void _OnButtonSignIn();
  void _OnButtonSignOut();
  void _OnButtonViewPassword();

  void SignIn(const std::string& username, const std::string& password);
  void SignOut();

  bool RequestRunning() const { return running_; }

 protected:
  void Awake() override;
  void Start() override;
  void Update(float dt) override;

 private:
  void SetFeedback(const std::string& text);
  void Show(const platform::WeakRef<platform::SceneObject>& panel, bool shown);
  void OnAnswer(const std::string& username, const platform::HttpResult& result);
  static std::string FailureMessage(const platform::HttpResult& result);

  SignInAddressKind addressKind_;
  bool running_ = false;
  // Receive failures in a row, and the time left before the next attempt (below 0: none waits).
  int receiveFailures_ = 0;
  float retryIn_ = -1.0f;
};

}  // namespace wabah::rooms
