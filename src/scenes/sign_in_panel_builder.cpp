/*
 * Builds the sign-in screen as a tree of scene objects and hands the controller its parts.
 * BuildSignInPanel creates the LoginController first, then the form, the notice, the loading
 * overlay and the sign-out button, and stores pointers and references to the parts it drives in
 * the controller's fields. Buttons hold no reference to that controller: their listeners look it
 * up through the app on each click. The base address is passed on as it stands, so the caller
 * decides whether to build the panel at all.
 */
#include "scenes/sign_in_panel_builder.h"

#include "platform/app.h"
#include "platform/button.h"
#include "platform/input_field.h"
#include "platform/scene.h"
#include "platform/scene_object.h"
#include "platform/text.h"
#include "rooms/login_controller.h"

namespace wabah::scenes {
namespace {

using platform::SceneObject;

platform::Text& AddText(SceneObject& parent, const std::string& name, std::string text) {
  return parent.GetScene().CreateObject(name, &parent).AddComponent<platform::Text>(std::move(text));
}

void AddButton(SceneObject& parent, const std::string& name, std::string caption,
               void (rooms::LoginController::*call)()) {
  SceneObject& object = parent.GetScene().CreateObject(name, &parent);
  platform::App& app = parent.GetScene().GetApp();
  // The controller is looked up when the click arrives, and a click that finds none does nothing.
  // The app is captured by reference and must outlive the button; the member pointer `call` is
  // copied.
  object.AddComponent<platform::Button>().OnClick().AddListener([&app, call] {
    if (auto* controller = rooms::LoginController::login(app)) (controller->*call)();
  });
  AddText(object, "Caption", std::move(caption));
}

platform::InputField& AddInput(SceneObject& parent, const std::string& name, std::string label) {
  AddText(parent, name + "Label", std::move(label));
  auto& field = parent.GetScene().CreateObject(name, &parent).AddComponent<platform::InputField>();
  // Caps both the user id and the password at 128 characters.
  field.SetCharacterLimit(128);
  return field;
}

}  // namespace

void BuildSignInPanel(platform::App& app, const SignInSettings& settings, SceneObject& lobbyPanel) {
  platform::Scene& scene = app.GetScene();
  SceneObject& panelObject = scene.CreateObject("SignInPanel");
  auto& login = panelObject.AddComponent<rooms::LoginController>(settings.baseWebURL);

  SceneObject& form = scene.CreateObject("LoginPanel", &panelObject);
  AddText(form, "SignInTitle", "Masuk / Sign in");
  login.userField = &AddInput(form, "UserIdInput", "ID pengguna / User id");
  login.passwordField = &AddInput(form, "PasswordInput", "Kata sandi / Password");
  login.passwordField->SetContentType(platform::InputContentType::Password);
  AddButton(form, "ViewPasswordButton", "Lihat sandi / Show password", &rooms::LoginController::_OnButtonViewPassword);
  AddButton(form, "SignInButton", "Masuk / Sign in", &rooms::LoginController::_OnButtonSignIn);
  SceneObject& notice = scene.CreateObject("UnencryptedNotice", &form);
  notice.AddComponent<platform::Text>(
      "Koneksi ini tidak terenkripsi: gunakan hanya di jaringan lokal / This connection is not encrypted: "
      "use it on the local network only");
  notice.SetActive(false);
  login.feedbackMessage = &AddText(form, "SignInFeedbackText", "");

  SceneObject& loading = scene.CreateObject("SignInLoadingPanel", &panelObject);
  AddText(loading, "SignInLoadingText", "Memuat... / Loading...");
  loading.SetActive(false);
  AddButton(panelObject, "SignOutButton", "Keluar akun / Sign out", &rooms::LoginController::_OnButtonSignOut);

  // Wired last, once all four objects exist. The notice and the loading overlay were switched off
  // above and stay hidden until something activates them.
  login.loginPanel = form.Ref();
  login.loadingPanel = loading.Ref();
  login.unencryptedNotice = notice.Ref();
  login.roomCreatePanel = lobbyPanel.Ref();
}

}  // namespace wabah::scenes
