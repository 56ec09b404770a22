/*
 * Fills the scene with one panel of fields, buttons, a dropdown, a toggle, a slider and plain
 * texts. The listeners hold the scene's components by reference and write into one shared echo
 * text, which so tells what was last reported and with what value. The second press of the button
 * also changes the panel's objects.
 */
#include "web/ui_test_scene.h"

#include <cstdio>
#include <memory>

#include "platform/app.h"
#include "platform/button.h"
#include "platform/dropdown.h"
#include "platform/image.h"
#include "platform/input_field.h"
#include "platform/slider.h"
#include "platform/text.h"
#include "platform/toggle.h"

namespace wabah::web {

void BuildUiTestScene(platform::App& app) {
  platform::Scene& scene = app.GetScene();
  platform::SceneObject& panel = scene.CreateObject("UiTestPanel");
  panel.AddComponent<platform::Image>().SetColor({1, 1, 1, 0.9f});
  auto& echo = scene.CreateObject("Echo", &panel).AddComponent<platform::Text>("ready");

  platform::SceneObject& field = scene.CreateObject("NameField", &panel);
  auto& nameField = field.AddComponent<platform::InputField>();
  nameField.SetCharacterLimit(8);
  scene.CreateObject("Placeholder", &field).AddComponent<platform::Text>("Nickname");
  // Each event has its own word, so the echo tells a change to "ab" (typed ab) from the end of the
  // edit (ended ab).
  nameField.OnValueChanged().AddListener([&echo](const std::string& text) { echo.SetText("typed " + text); });
  nameField.OnEndEdit().AddListener([&echo](const std::string& text) { echo.SetText("ended " + text); });

  // No listener is attached, so what is entered here does not reach the echo text.
  auto& secret = scene.CreateObject("SecretField", &panel).AddComponent<platform::InputField>();
  secret.SetContentType(platform::InputContentType::Password);

  platform::SceneObject& press = scene.CreateObject("PressButton", &panel);
  auto& button = press.AddComponent<platform::Button>();
  scene.CreateObject("Label", &press).AddComponent<platform::Text>("Press");

  platform::SceneObject& list = scene.CreateObject("List", &panel);
  scene.CreateObject("First", &list).AddComponent<platform::Text>("first");
  platform::SceneObject& second = scene.CreateObject("Second", &list);
  second.AddComponent<platform::Text>("second");
  platform::SceneObject& hideable = scene.CreateObject("Hideable", &panel);
  hideable.AddComponent<platform::Text>("now you see me");
  platform::SceneObject& doomed = scene.CreateObject("Doomed", &panel);
  doomed.AddComponent<platform::Text>("doomed");
  platform::SceneObject& renamed = scene.CreateObject("Renamed", &panel);
  renamed.AddComponent<platform::Text>("renamed");

  // The count must outlive this function, so the listener shares its ownership; a local captured
  // by reference would dangle.
  auto presses = std::make_shared<int>(0);
  button.OnClick().AddListener([presses, &echo, &second, &hideable, &doomed, &renamed] {
    ++*presses;
    echo.SetText("pressed " + std::to_string(*presses));
    // The first press and those after the second stop here, having updated the echo. Running the
    // rest again would use doomed after its Destroy.
    if (*presses != 2) return;
    hideable.SetActive(false);
    // Index 0 is the first place under the list, where First was created.
    second.SetSiblingIndex(0);
    doomed.Destroy();
    renamed.SetName("RenamedAgain");
  });

  platform::SceneObject& disabledObject = scene.CreateObject("DisabledButton", &panel);
  auto& disabled = disabledObject.AddComponent<platform::Button>();
  disabled.SetInteractable(false);
  scene.CreateObject("Label", &disabledObject).AddComponent<platform::Text>("Disabled");
  // This text appears only if a click gets through to the button that is not interactable, so a
  // test can tell whether one did.
  disabled.OnClick().AddListener([&echo] { echo.SetText("disabled button ran"); });

  auto& dropdown = scene.CreateObject("SizeDropdown", &panel).AddComponent<platform::Dropdown>();
  dropdown.AddOptions({"3 pemain", "4 pemain", "5 pemain"});
  dropdown.OnValueChanged().AddListener([&echo](int value) { echo.SetText("chose " + std::to_string(value)); });

  platform::SceneObject& toggleObject = scene.CreateObject("SoundToggle", &panel);
  auto& toggle = toggleObject.AddComponent<platform::Toggle>();
  scene.CreateObject("Label", &toggleObject).AddComponent<platform::Text>("Sound");
  toggle.OnValueChanged().AddListener([&echo](bool on) { echo.SetText(on ? "toggle on" : "toggle off"); });

  auto& slider = scene.CreateObject("VolumeSlider", &panel).AddComponent<platform::Slider>();
  slider.OnValueChanged().AddListener([&echo](float value) {
    char text[32];
    // Two decimals, so 0.5 reads "volume 0.50".
    std::snprintf(text, sizeof text, "volume %.2f", value);
    echo.SetText(text);
  });

  // Texts that look like markup, and one that is not ASCII: shown exactly as written.
  scene.CreateObject("Markup", &panel)
      .AddComponent<platform::Text>("<b>bold</b><img src=x onerror=\"window.injected=1\">");
  // The curly quotes, the dash and the multiplication sign each take several bytes in UTF-8.
  scene.CreateObject("Unicode", &panel).AddComponent<platform::Text>("Kota’s “Jakarta” — 10×");
}

}  // namespace wabah::web
