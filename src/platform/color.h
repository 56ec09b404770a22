#pragma once

namespace wabah::platform {

// A colour with opacity, each channel in 0..1.
struct Color {
  float r = 1;
  float g = 1;
  float b = 1;
  float a = 1;

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }

  friend bool operator==(Color x, Color y) = default;
};

}  // namespace wabah::platform
