/*
 * Paints the scene's sprites, outlines and texts through the page's script, and skips frames whose
 * board would look the same. Draw decides in two steps: an unmoved scene generation under the same
 * view ends it at once, otherwise CollectDrawables fills drawables_ and returns a signature to
 * compare with the last painted one. Paint then sorts that same list and sends it piece by piece.
 * The list holds raw pointers into the scene, so it has to be collected and painted within one
 * Draw.
 */
#include "web/canvas_renderer.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>

#include "platform/app.h"
#include "platform/camera.h"
#include "platform/outline.h"
#include "platform/sprite.h"
#include "platform/tap_shape.h"
#include "platform/world_text.h"

namespace wabah::web {

EM_JS(int, JsPictureIndex, (const char* name), { return Module.wabahWeb.pictureIndex(UTF8ToString(name)); });
EM_JS(int, JsPicturesVersion, (), { return Module.wabahWeb.picturesVersion(); });
EM_JS(void, JsBoardBegin, (int width, int height, double ratio), {
  Module.wabahWeb.boardBegin(width, height, ratio);
});
EM_JS(void, JsBoardSprite,
      (int picture, float x, float y, float w, float h, float r, float g, float b, float a, int shape, float angle), {
  Module.wabahWeb.boardSprite(picture, x, y, w, h, r, g, b, a, shape, angle);
});
// xy is a byte address while HEAPF32 counts in 4-byte floats, hence the shift: address 4096 with 3
// points covers floats 1024 to 1029. The page gets a view of this memory, not a copy.
EM_JS(void, JsBoardOutline, (const float* xy, int count, float width, float r, float g, float b, float a), {
  Module.wabahWeb.boardOutline(HEAPF32.subarray(xy >> 2, (xy >> 2) + 2 * count), width, r, g, b, a);
});
EM_JS(void, JsBoardText, (const char* text, float x, float y, float size, float r, float g, float b, float a), {
  Module.wabahWeb.boardText(UTF8ToString(text), x, y, size, r, g, b, a);
});

void CanvasRenderer::SetViewport(int width, int height, double pixelRatio) {
  width_ = width;
  height_ = height;
  pixelRatio_ = pixelRatio;
}

// The page is asked once per name and its answer is kept for later frames; an empty name gives -1
// without asking.
int CanvasRenderer::PictureIndex(const std::string& name) {
  if (name.empty()) return -1;
  auto found = pictureIndex_.find(name);
  if (found != pictureIndex_.end()) return found->second;
  int index = JsPictureIndex(name.c_str());
  pictureIndex_.emplace(name, index);
  return index;
}

bool CanvasRenderer::Draw() {
  platform::Scene& scene = app_.GetScene();
  const platform::Camera* camera = app_.GetPointer().MainCamera();
  int picturesVersion = JsPicturesVersion();
  // The viewport and the loaded pictures can change while the scene's generation stands still, so
  // they are compared on their own; drawn_ forces the first draw.
  bool sameView = drawn_ && drawnWidth_ == width_ && drawnHeight_ == height_ && drawnPixelRatio_ == pixelRatio_ &&
                  drawnPicturesVersion_ == picturesVersion && drawnCamera_ == camera;
  if (sameView && drawnGeneration_ == scene.ChangeGeneration()) return false;
  // Stored even if the signature turns out equal, so an interface change costs one collection and
  // not one per frame.
  drawnGeneration_ = scene.ChangeGeneration();

  // Something in the scene changed, perhaps only the interface: the board is drawn again only when
  // one of its own objects or the camera did.
  uint64_t signature = CollectDrawables(camera);
  if (sameView && signature == drawnSignature_) return false;

  drawn_ = true;
  drawnSignature_ = signature;
  drawnWidth_ = width_;
  drawnHeight_ = height_;
  drawnPixelRatio_ = pixelRatio_;
  drawnPicturesVersion_ = picturesVersion;
  drawnCamera_ = camera;
  Paint(camera);
  return true;
}

uint64_t CanvasRenderer::CollectDrawables(const platform::Camera* camera) {
  drawables_.clear();
  // Every drawable's identity and revisions (which only grow) and the camera's, mixed into one
  // number; the count catches a drawable that appeared or went.
  uint64_t signature = drawables_.size();
  // The multiplication binds before the xor and makes the order count: from 0, parts 1 then 2 give
  // 0x100000001b1, while 2 then 1 give 0x20000000367.
  auto add = [&signature](uint64_t part) { signature = signature * 0x100000001b3ull ^ part; };
  // World positions count too: moving a parent moves its children without changing them.
  auto addPosition = [&add](const platform::SceneObject& object) {
    platform::Vector3 position = object.Position();
    // Fixed point in steps of 1/4096: 1.5 becomes 6144. The signed cast comes first because
    // converting a float of -1 or below straight to unsigned is undefined.
    add(static_cast<uint64_t>(static_cast<int64_t>(position.x * 4096)));
    add(static_cast<uint64_t>(static_cast<int64_t>(position.y * 4096)));
  };
  if (camera) {
    add(camera->Revision());
    addPosition(camera->Object());
  }
  app_.GetScene().ForEachObject(platform::FindInactive::Exclude, [&](platform::SceneObject& object) {
    for (platform::Component* component : object.Components()) {
      if (!component->Enabled()) continue;
      if (auto* sprite = dynamic_cast<const platform::Sprite*>(component)) {
        drawables_.push_back({sprite->DrawingOrder(), drawables_.size(), sprite, nullptr});
        add(object.Id() ^ (sprite->Revision() << 20) ^ (object.Revision() << 40));
        addPosition(object);
      } else if (auto* text = dynamic_cast<const platform::WorldText*>(component)) {
        if (text->GetText().empty()) continue;
        drawables_.push_back({text->DrawingOrder(), drawables_.size(), nullptr, text});
        add(object.Id() ^ (text->Revision() << 20) ^ (object.Revision() << 40));
        addPosition(object);
      } else if (auto* outline = dynamic_cast<const platform::Outline*>(component)) {
        drawables_.push_back({outline->DrawingOrder(), drawables_.size(), nullptr, nullptr, outline});
        // No position is mixed in: Paint takes an outline's points as world coordinates and
        // ignores where its object stands.
        add(object.Id() ^ (outline->Revision() << 20) ^ (object.Revision() << 40));
      }
    }
    return true;
  });
  add(drawables_.size());
  return signature;
}

void CanvasRenderer::Paint(const platform::Camera* camera) {
  // Called before the early return, so that the page starts a new board even when there is no
  // camera to draw through.
  JsBoardBegin(width_, height_, pixelRatio_);
  lastDrawnCount_ = 0;
  if (!camera || width_ <= 0 || height_ <= 0) return;

  // std::sort does not keep equal elements in order, so the unique tree index decides ties.
  std::sort(drawables_.begin(), drawables_.end(), [](const Drawable& a, const Drawable& b) {
    return a.order != b.order ? a.order < b.order : a.treeIndex < b.treeIndex;
  });

  // The camera's mapping, taken once: the window it uses is the viewport set above.
  float pixelsPerWorld = 1.0f / camera->WorldPerPixel();
  for (const Drawable& drawable : drawables_) {
    if (drawable.sprite) {
      const platform::Sprite& sprite = *drawable.sprite;
      platform::Vector2 centre = camera->WorldToScreen(sprite.Object().Position());
      float w = sprite.Size().x * pixelsPerWorld;
      float h = sprite.Size().y * pixelsPerWorld;
      // A turned picture reaches at most half its diagonal from its centre.
      const float reach = sprite.Rotation() == 0 ? 0 : std::sqrt(w * w + h * h) / 2;
      const float halfW = reach > 0 ? reach : w / 2, halfH = reach > 0 ? reach : h / 2;
      // Touching the edge counts as visible: with halfW 20, a centre at x -20 is still drawn and
      // one at -21 is skipped.
      if (centre.x + halfW < 0 || centre.x - halfW > width_ || centre.y + halfH < 0 || centre.y - halfH > height_) {
        continue;
      }
      const platform::TapShape* shape = sprite.Object().GetComponent<platform::TapShape>();
      int shapeKind = shape && shape->Kind() == platform::TapShapeKind::Circle ? 1 : 0;
      platform::Color color = sprite.GetColor();
      JsBoardSprite(PictureIndex(sprite.Picture()), centre.x, centre.y, w, h, color.r, color.g, color.b, color.a,
                    shapeKind, sprite.Rotation());
    } else if (drawable.outline) {
      const platform::Outline& outline = *drawable.outline;
      outlinePoints_.clear();
      for (platform::Vector2 point : outline.Points()) {
        const platform::Vector2 at = camera->WorldToScreen({point.x, point.y, 0});
        outlinePoints_.push_back(at.x);
        outlinePoints_.push_back(at.y);
      }
      // Two floats a point: below 4 there is no line to draw.
      if (outlinePoints_.size() < 4) continue;
      const platform::Color color = outline.GetColor();
      // At least one pixel wide, so a thin outline does not fade away when the camera shows more
      // of the world.
      JsBoardOutline(outlinePoints_.data(), static_cast<int>(outlinePoints_.size() / 2),
                     std::max(1.0f, outline.Width() * pixelsPerWorld), color.r, color.g, color.b, color.a);
    } else {
      // CollectDrawables sets one of the three pointers, so with no sprite and no outline the text
      // is there.
      const platform::WorldText& text = *drawable.text;
      platform::Vector2 centre = camera->WorldToScreen(text.Object().Position());
      float size = text.FontSize() * pixelsPerWorld;
      // Texts under one pixel are dropped. Only the vertical extent is tested, since the text's
      // width is not known here.
      if (size < 1 || centre.y + size < 0 || centre.y - size > height_) continue;
      platform::Color color = text.GetColor();
      JsBoardText(text.GetText().c_str(), centre.x, centre.y, size, color.r, color.g, color.b, color.a);
    }
    ++lastDrawnCount_;
  }
}

}  // namespace wabah::web
