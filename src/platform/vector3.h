#pragma once

#include "platform/vector2.h"

namespace wabah::platform {

// A position in the world. The board lies in the plane z = 0; the camera looks at it from negative z.
struct Vector3 {
  float x = 0;
  float y = 0;
  float z = 0;

  Vector2 Xy() const { return {x, y}; }

  friend Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  Vector3& operator+=(Vector3 b) { return *this = *this + b; }
  friend bool operator==(Vector3 a, Vector3 b) = default;
};

}  // namespace wabah::platform
