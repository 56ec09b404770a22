#include "rooms/login_controller.h"

#include <nlohmann/json.hpp>

#include "platform/app.h"
#include "platform/http_client.h"
#include "platform/input_field.h"
#include "platform/scene_object.h"
#include "platform/text.h"

namespace wabah::rooms {
namespace {

// The request body: the compact JSON object {"UserId":…,"Password":…} in this order, with the
// standard escaping. Text that is not UTF-8 cannot be written as JSON; its broken bytes become
// U+FFFD rather than failing the sign-in.
std::string JsonString(const std::string& text) {
  return nlohmann::ordered_json(text).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string RequestBody(const std::string& username, const std::string& password) {
  return "{\"UserId\":" + JsonString(username) + ",\"Password\":" + JsonString(password) + "}";
}

// A member of the answer as text: a string as it is, a whole number in decimal, anything else empty.
std::string MemberText(const nlohmann::json& answer, const char* name) {
  const auto member = answer.find(name);
  if (member == answer.end()) return {};
  if (member->is_string()) return member->get_ref<const std::string&>();
  if (member->is_number_unsigned()) return std::to_string(member->get<uint64_t>());
  if (member->is_number_integer()) return std::to_string(member->get<int64_t>());
  return {};
}

}  // namespace

LoginController* LoginController::login(platform::App& app) { return app.GetStatics().Get<LoginController>(); }

LoginController::LoginController(std::string baseWebURL)
    : baseWebURL(std::move(baseWebURL)), addressKind_(ClassifySignInAddress(this->baseWebURL)) {}

void LoginController::Awake() { GetApp().GetStatics().Set(this); }

void LoginController::Start() {
  Show(unencryptedNotice, addressKind_ == SignInAddressKind::LocalPlain);
  if (addressKind_ == SignInAddressKind::Refused) {
    WriteLog("Sign-in: the service address is neither HTTPS nor on this machine or the local network");
  }
}

void LoginController::Update(float dt) {
  if (retryIn_ < 0.0f) return;
  retryIn_ -= dt;
  if (retryIn_ >= 0.0f) return;
  // The fields as they are now: the player may have corrected them meanwhile.
  SignIn(userField ? userField->GetText() : std::string(), passwordField ? passwordField->GetText() : std::string());
}

void LoginController::_OnButtonSignIn() {
  // One request at a time: a second press would only race the first for the message line.
  if (running_) return;
  receiveFailures_ = 0;
  retryIn_ = -1.0f;
  SignIn(userField ? userField->GetText() : std::string(), passwordField ? passwordField->GetText() : std::string());
}

void LoginController::SignIn(const std::string& username, const std::string& password) {
  retryIn_ = -1.0f;
  SetFeedback("");
  if (addressKind_ == SignInAddressKind::Refused) {
    SetFeedback(kRefusedAddress);
    return;
  }
  Show(loadingPanel, true);
  platform::HttpRequest request;
  request.url = baseWebURL + kPath;
  request.headers = {{"Content-Type", "application/json"}, {"Access-Control-Allow-Origin", "*"}};
  request.body = RequestBody(username, password);
  SetFeedback(kLoading);
  running_ = true;
  GetApp().GetHttp().Post(std::move(request), [self = Ref(), username](const platform::HttpResult& result) {
    if (auto* controller = static_cast<LoginController*>(self.Get())) controller->OnAnswer(username, result);
  });
}

void LoginController::OnAnswer(const std::string& username, const platform::HttpResult& result) {
  running_ = false;
  if (result.Failed()) {
    Show(loadingPanel, false);
    // The client's error text names the failure only: never the body, which may carry a token.
    WriteLog("Sign-in failed: " + (result.error.empty() ? platform::HttpClient::StatusErrorText(result.status)
                                                         : result.error));
    if (result.error == kReceiveFailure) {
      if (receiveFailures_ < kReceiveRetries) {
        SetFeedback(kReceiveFailure);
        retryIn_ = kFirstRetryPause * static_cast<float>(1 << receiveFailures_);
        ++receiveFailures_;
      } else {
        receiveFailures_ = 0;
        SetFeedback(kReceiveGaveUp);
      }
      return;
    }
    receiveFailures_ = 0;
    SetFeedback(FailureMessage(result));
    return;
  }
  receiveFailures_ = 0;
  // Any answer below 400 signs the user in; members it lacks stay empty.
  nlohmann::json answer;
  try {
    // Parsed the way the scene configuration is, which the web build has already.
    const std::string_view text(result.text);
    answer = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception&) {
    answer = nullptr;
  }
  if (!answer.is_object()) WriteLog("Sign-in: the service's answer is not a JSON object");
  const nlohmann::json members = answer.is_object() ? answer : nlohmann::json::object();
  user_cont = username;
  token = MemberText(members, "token");
  employee_id = MemberText(members, "employee_id");
  full_name = MemberText(members, "full_name");
  Show(roomCreatePanel, true);
  Show(loadingPanel, false);
  Show(loginPanel, false);
  SetFeedback(kAllDone);
}

std::string LoginController::FailureMessage(const platform::HttpResult& result) {
  if (result.error == "HTTP/1.1 404 Not Found") return kTryAgain;
  if (result.error == "HTTP/1.1 400 Bad Request") return kInvalid;
  if (result.status == 429) return kTooManyAttempts;
  if (result.status >= 400) return kServiceFailed;
  return kNoConnection;
}

void LoginController::SignOut() {
  full_name.clear();
  user_cont.clear();
  token.clear();
  employee_id.clear();
  SetFeedback(kAllDone);
}

void LoginController::_OnButtonSignOut() { SignOut(); }

void LoginController::_OnButtonViewPassword() {
  if (!passwordField) {
    WriteLog("Sign-in: the panel has no password field to show");
    return;
  }
  passwordField->SetContentType(passwordField->IsPassword() ? platform::InputContentType::Standard
                                                            : platform::InputContentType::Password);
  passwordField->Activate();
}

void LoginController::SetFeedback(const std::string& text) {
  if (feedbackMessage) feedbackMessage->SetText(text);
}

void LoginController::Show(const platform::WeakRef<platform::SceneObject>& panel, bool shown) {
  if (auto* object = panel.Get()) object->SetActive(shown);
}

}  // namespace wabah::rooms
