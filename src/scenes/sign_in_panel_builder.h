#pragma once

#include <string>

namespace wabah::platform {
class App;
class SceneObject;
}  // namespace wabah::platform

namespace wabah::scenes {

// How the menu reaches the sign-in service. An empty base address leaves the sign-in panel out:
// the lobby opens directly (headless peers, and servers that run no sign-in service).
struct SignInSettings {
  std::string baseWebURL;  // ends in "/"
};

// Builds the sign-in panel of the menu scene over the lobby, whose object `lobbyPanel` it shows
// once the user has signed in. Object names, as the web front end and headless peers see them:
//
//   SignInPanel                 the LoginController
//     LoginPanel                the form, over the whole screen until the sign-in succeeds
//       SignInTitle
//       UserIdInputLabel, UserIdInput
//       PasswordInputLabel, PasswordInput
//       ViewPasswordButton      shows or hides the password
//       SignInButton
//       UnencryptedNotice       shown when the service is reached over plain HTTP
//       SignInFeedbackText      the message line
//     SignInLoadingPanel        the busy overlay
//     SignOutButton             forgets the identity
void BuildSignInPanel(platform::App& app, const SignInSettings& settings, platform::SceneObject& lobbyPanel);

}  // namespace wabah::scenes
