/*
 * Builds a fixed board of 1000 pieces under a camera that moves on every update, to load the
 * renderer evenly. The grid and each piece's look follow from its number alone, so every run draws
 * the same scene.
 */
#include "web/draw_bench_scene.h"

#include <string>

#include "platform/app.h"
#include "platform/camera.h"
#include "platform/sprite.h"
#include "platform/tap_shape.h"
#include "platform/world_text.h"

namespace wabah::web {

namespace {

constexpr int kColumns = 40;
constexpr int kRows = 25;

// Moves the camera back and forth by a hair, so that every frame redraws the whole board.
class DrawBenchDrift : public platform::Component {
 protected:
  void Start() override { camera_ = GetComponent<platform::Camera>(); }
  void Update(float) override {
    // Start leaves this null if the object has no Camera, and the drift then does nothing.
    if (!camera_) return;
    ++frame_;
    // x alternates between 0.01 and 0, so the camera shifts on each update but does not wander off
    // the grid.
    camera_->SetPosition({(frame_ % 2) * 0.01f, 0, -10});
  }

 private:
  platform::Camera* camera_ = nullptr;
  int frame_ = 0;
};

}  // namespace

void BuildDrawBenchScene(platform::App& app) {
  platform::Scene& scene = app.GetScene();
  platform::SceneObject& cameraObject = scene.CreateObject("Main Camera");
  cameraObject.SetPosition({0, 0, -10});
  // This comes to 13.5, while the piece centres below run from y -12.5 to 11.5.
  cameraObject.AddComponent<platform::Camera>().SetOrthographicSize(kRows / 2.0f + 1);
  cameraObject.AddComponent<DrawBenchDrift>();

  // 1000 sprites (a third with a picture, a third round, a third square) and 200 board texts.
  platform::SceneObject& board = scene.CreateObject("Board");
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      int n = row * kColumns + column;
      platform::SceneObject& piece = scene.CreateObject("Piece" + std::to_string(n), &board);
      piece.SetPosition({(column - kColumns / 2.0f) * 1.1f, (row - kRows / 2.0f) * 1.0f, 0});
      auto& sprite = piece.AddComponent<platform::Sprite>(n % 3 == 0 ? "icon" : "");
      sprite.SetSize({0.9f, 0.9f});
      sprite.SetColor({(n % 7) / 7.0f, (n % 5) / 5.0f, (n % 3) / 3.0f, 1});
      // Orders 0 to 3 overlap the grid's tree order, which gives the sort real work; the labels' 5
      // puts them above every sprite.
      sprite.SetDrawingOrder(n % 4);
      if (n % 3 == 1) piece.AddComponent<platform::TapShape>(0.45f);
      if (n % 5 == 0) {
        auto& label = piece.AddComponent<platform::WorldText>(std::to_string(n));
        label.SetFontSize(0.4f);
        label.SetDrawingOrder(5);
      }
    }
  }
}

}  // namespace wabah::web
