/*
 * Runs the whole game as a headless peer that is played by text commands. Start checks the
 * configurations, sets up seat, transport and scenes, and must have returned true before Run. Run
 * takes lines from the reader, and Execute parses each and passes it to a method that acts on a
 * scene object found by name, runs frames or prints state. Fixed-step and clock-paced frames share
 * lastFrame_, which has to be brought up to now after fixed steps.
 */
#include "app/bot/bot_session.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>
#include <thread>

#include "app/bot/bot_seat_file.h"
#include "app/cli/line_reader.h"
#include "flow/game_table.h"
#include "net/app_room_host.h"
#include "net/native/web_socket_transport.h"
#include "net/room_client.h"
#include "platform/app.h"
#include "platform/button.h"
#include "platform/camera.h"
#include "platform/curl_http_client.h"
#include "platform/dropdown.h"
#include "platform/input_field.h"
#include "platform/tap_shape.h"
#include "scenes/game_scene_builder.h"
#include "scenes/menu_scene_builder.h"

namespace wabah::bot {
namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr auto kFrameInterval = std::chrono::microseconds(16667);
// A peer that was stopped (a debugger, a loaded machine) catches up in steps no longer than this.
constexpr float kLongestFrame = 0.1f;
// After `quit`, how long the goodbye gets to reach the server.
constexpr auto kCloseGrace = std::chrono::milliseconds(200);

}  // namespace

BotSession::BotSession(Settings settings, std::ostream& out, std::ostream& err)
    : settings_(std::move(settings)), out_(out), err_(err), app_(std::make_unique<platform::App>()) {}

// Defined here because the header only forward-declares platform::App, and unique_ptr needs the
// complete type to destroy it.
BotSession::~BotSession() = default;

bool BotSession::Start() {
  platform::App& app = *app_;
  if (settings_.echoLog) app.GetLog().SetEcho(&err_);
  // All three configurations are checked before the seat file is opened, so a refused one does not
  // create a seat file.
  auto menu = scenes::MenuSceneConfig::Embedded();
  if (!menu) {
    err_ << "menu scene configuration refused: " << menu.error << '\n';
    return false;
  }
  auto game = scenes::GameSceneConfig::Embedded();
  if (!game) {
    err_ << "game scene configuration refused: " << game.error << '\n';
    return false;
  }
  auto board = scenes::BoardConfig::Embedded();
  if (!board) {
    err_ << "board configuration refused: " << board.error << '\n';
    return false;
  }
  net::ConnectSettings connect;
  if (!settings_.seatFile.empty()) {
    BotSeatFile::Opened opened = BotSeatFile::Open(settings_.seatFile);
    if (!opened.file) {
      err_ << opened.error << '\n';
      return false;
    }
    // The stream is set and the key copied before the object is moved into the app, which owns it
    // from then on. It keeps a pointer to err_, so that stream has to outlive the app.
    opened.file->SetComplaints(&err_);
    connect.userKey = opened.file->UserKey();
    app.SetSeatStore(std::make_unique<BotSeatFile>(std::move(*opened.file)));
  }
  net::WebSocketTransport::Options transport;
  if (!settings_.caFile.empty()) {
    std::string error;
    transport.tls = net::TlsClientContext::Make(settings_.caFile, error);
    if (!transport.tls) {
      err_ << error << '\n';
      return false;
    }
  }
  net::AttachRoomClient(app, std::make_unique<net::WebSocketTransport>(std::move(transport)));
  app.SetHttpClient(std::make_unique<platform::CurlHttpClient>());
  connect.serverUrl = settings_.serverUrl;
  connect.nickname = settings_.nickname;
  connect.appVersion = "wabah-bot";
  // The game scene is registered under the index the menu configuration names. `connect` must be
  // filled in by now, since the menu builder takes it here.
  const int gameScene = menu.value->multiplayerScene;
  scenes::MenuSceneBuilder(*menu.value, connect).Register(app);
  scenes::GameSceneBuilder(std::move(*game.value), std::move(board)).Register(app, gameScene);
  app.LoadScene(scenes::MenuSceneBuilder::kSceneIndex);
  // Left at its default, the clock's epoch, lastFrame_ would make the first step as long as the
  // kLongestFrame cap.
  lastFrame_ = Clock::now();
  return true;
}

void BotSession::Run(cli::LineReader& input) {
  for (;;) {
    // Waiting lines run back to back, with no frame between them unless a command runs some
    // itself. A script that wants the game to react to a `press` before `status` puts `frames` or
    // `wait` between them. Lines after `quit` are not run.
    if (auto line = input.TryTake()) {
      if (Execute(*line) == Next::Stop) break;
      continue;
    }
    if (input.Ended()) break;
    RunFramesUntil(Clock::now() + kFrameInterval);
  }
  // The app must go on running frames after the disconnect, or the goodbye would get no time to go
  // out.
  if (net::RoomClient* room = net::FindRoomClient(*app_)) room->Disconnect();
  RunFramesUntil(Clock::now() + kCloseGrace);
}

BotSession::Next BotSession::Execute(const std::string& line) {
  BotCommandResult parsed = ParseBotCommand(line);
  if (const auto* error = std::get_if<BotCommandError>(&parsed)) {
    Complain(error->message);
    return Next::Continue;
  }
  const BotCommand& command = std::get<BotCommand>(parsed);
  using Kind = BotCommand::Kind;
  switch (command.kind) {
    case Kind::Press: Press(command); break;
    case Kind::Tap: Tap(command); break;
    case Kind::Type: Type(command); break;
    case Kind::Choose: Choose(command); break;
    // Fixed steps without sleeping: `frames 120` advances the game two seconds as fast as the
    // machine can. Resetting lastFrame_ keeps the next real-time frame from counting the time
    // spent here.
    case Kind::Frames:
      for (int i = 0; i < command.number; ++i) Frame(kFrameSeconds);
      lastFrame_ = Clock::now();
      break;
    case Kind::Wait: RunFramesUntil(Clock::now() + std::chrono::milliseconds(command.number)); break;
    case Kind::Table: PrintTable(); break;
    case Kind::Status: PrintStatus(); break;
    case Kind::Quit: return Next::Stop;
  }
  return Next::Continue;
}

void BotSession::Press(const BotCommand& command) {
  platform::SceneObject* object = app_->GetScene().Find(command.object);
  if (!object) return Complain("press: no shown object is named '" + command.object + "'");
  auto* button = object->GetComponent<platform::Button>();
  if (!button) return Complain("press: '" + command.object + "' is not a button");
  if (!button->Click()) Complain("press: '" + command.object + "' does not take presses now");
}

void BotSession::Tap(const BotCommand& command) {
  platform::SceneObject* object = app_->GetScene().Find(command.object);
  if (!object) return Complain("tap: no shown object is named '" + command.object + "'");
  const auto* shape = object->GetComponent<platform::TapShape>();
  if (!shape) return Complain("tap: '" + command.object + "' is not a board object");
  const platform::Camera* camera = app_->GetPointer().MainCamera();
  if (!camera) return Complain("tap: the scene has no camera");
  const platform::Vector3 centre = object->Position() + platform::Vector3{shape->Offset().x, shape->Offset().y, 0};
  const platform::Vector2 at = camera->WorldToScreen(centre);
  const platform::Window& window = app_->GetWindow();
  if (at.x < 0 || at.y < 0 || at.x >= static_cast<float>(window.Width()) || at.y >= static_cast<float>(window.Height())) {
    return Complain("tap: '" + command.object + "' is outside the view");
  }
  // Checked before any input is sent: if something else lies on top at this point, the tap would
  // land on that instead.
  const platform::SceneObject* hit = app_->GetPointer().HitTest(at);
  if (hit != object) {
    return Complain("tap: '" + command.object + "' is covered by '" + (hit ? hit->Name() : std::string("nothing")) + "'");
  }
  // A finger down in one frame and up in the next: a tap, which the board tap gate then judges.
  platform::Input& input = app_->GetInput();
  input.PointerMove(at);
  input.PointerDown(at);
  Frame(kFrameSeconds);
  input.PointerUp(at);
  Frame(kFrameSeconds);
  lastFrame_ = Clock::now();
}

void BotSession::Type(const BotCommand& command) {
  platform::SceneObject* object = app_->GetScene().Find(command.object);
  if (!object) return Complain("type: no shown object is named '" + command.object + "'");
  auto* field = object->GetComponent<platform::InputField>();
  if (!field) return Complain("type: '" + command.object + "' is not a text field");
  field->SetText(command.text);
}

void BotSession::Choose(const BotCommand& command) {
  platform::SceneObject* object = app_->GetScene().Find(command.object);
  if (!object) return Complain("choose: no shown object is named '" + command.object + "'");
  auto* dropdown = object->GetComponent<platform::Dropdown>();
  if (!dropdown) return Complain("choose: '" + command.object + "' is not a dropdown");
  // The number is a zero-based index. The cast turns a negative one into a huge size, so one
  // comparison refuses both ends. With 3 options, index 3 is refused as "has 3 options, not 4".
  if (static_cast<size_t>(command.number) >= dropdown->Options().size()) {
    return Complain("choose: '" + command.object + "' has " + std::to_string(dropdown->Options().size()) +
                    " options, not " + std::to_string(command.number + 1));
  }
  dropdown->SetValue(command.number);
}

void BotSession::PrintTable() {
  std::optional<std::string> table = flow::GameTableJson(*app_);
  if (!table) return Complain("table: the peer is not in the game scene");
  out_ << *table << std::endl;
}

void BotSession::PrintStatus() {
  // Keys come out in the order they are set below. Without a room client the room's fields fall
  // back to false, 0 or empty text, so the line keeps the same keys.
  nlohmann::ordered_json status;
  status["scene"] = app_->GetSceneManager().CurrentIndex();
  const net::RoomClient* room = net::FindRoomClient(*app_);
  status["connected"] = room && room->IsConnected();
  status["inRoom"] = room && room->InRoom();
  status["room"] = room && room->InRoom() ? room->RoomName() : std::string();
  status["actor"] = room ? room->LocalActor() : 0;
  status["players"] = room && room->InRoom() ? room->Players().size() : 0;
  status["master"] = room && room->IsMasterClient();
  // Where the peer stands in the room's stream and the digest of its table there: equal digests
  // at one item mean equal tables.
  status["item"] = room ? room->LastAppliedItem() : 0;
  const std::optional<std::string> table = flow::GameTableJson(*app_);
  status["digest"] = table ? flow::TableDigest(*table) : std::string();
  out_ << status.dump() << std::endl;
}

void BotSession::Frame(float dt) { app_->Frame(dt); }

// Runs a frame once 16667 microseconds have passed since the last one, and sleeps out the rest
// when the next would fall after `until`. lastFrame_ then stays put, so the remainder counts
// toward the next call: straight after a frame, `wait 10` runs none, and a second `wait 10` runs
// one about 6.7 ms in.
void BotSession::RunFramesUntil(Clock::time_point until) {
  for (;;) {
    const Clock::time_point next = lastFrame_ + kFrameInterval;
    if (next > until) {
      std::this_thread::sleep_until(until);
      return;
    }
    std::this_thread::sleep_until(next);
    const Clock::time_point now = Clock::now();
    // The step is the time that really passed, up to the cap. After a stall of 2 seconds the frame
    // gets 0.1, and the other 1.9 are dropped because lastFrame_ has already moved to now.
    const float dt = std::min(std::chrono::duration<float>(now - lastFrame_).count(), kLongestFrame);
    lastFrame_ = now;
    Frame(dt);
  }
}

void BotSession::Complain(const std::string& message) { err_ << message << std::endl; }

}  // namespace wabah::bot
