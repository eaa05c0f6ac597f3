/*
 * Supplies the colour value used for drawing state and for pixels read back. Factories and
 * colorWithAlphaComponent return new values and leave existing ones alone. Components are stored
 * exactly as given: nothing here clamps them or multiplies them by alpha.
 */
#pragma once
// A colour as four floats (red, green, blue, alpha, each 0..1). A literal type,
// so constant colours are constexpr.

#include <string>

namespace gfx {

struct Color {
  // The defaults equal clearColor(), so a Color without values paints nothing.
  float r = 0, g = 0, b = 0, a = 0;
  // Compares all four floats exactly. White with alpha 0 is not equal to clearColor(), though
  // neither is visible.
  friend constexpr bool operator==(const Color&, const Color&) = default;

  static constexpr Color colorWithRed_green_blue_alpha(float r, float g, float b, float a) { return {r, g, b, a}; }
  static constexpr Color colorWithWhite_alpha(float w, float a) { return {w, w, w, a}; }
  // Replaces the alpha instead of multiplying it: a colour at 0.5 given 0.5 stays at 0.5.
  constexpr Color colorWithAlphaComponent(float alpha) const { return {r, g, b, alpha}; }

  static constexpr Color blackColor() { return {0, 0, 0, 1}; }
  static constexpr Color darkGrayColor() { return {1.0f / 3, 1.0f / 3, 1.0f / 3, 1}; }
  static constexpr Color lightGrayColor() { return {2.0f / 3, 2.0f / 3, 2.0f / 3, 1}; }
  static constexpr Color whiteColor() { return {1, 1, 1, 1}; }
  static constexpr Color grayColor() { return {0.5f, 0.5f, 0.5f, 1}; }
  static constexpr Color redColor() { return {1, 0, 0, 1}; }
  static constexpr Color greenColor() { return {0, 1, 0, 1}; }
  static constexpr Color blueColor() { return {0, 0, 1, 1}; }
  static constexpr Color cyanColor() { return {0, 1, 1, 1}; }
  static constexpr Color yellowColor() { return {1, 1, 0, 1}; }
  static constexpr Color magentaColor() { return {1, 0, 1, 1}; }
  static constexpr Color orangeColor() { return {1, 0.5f, 0, 1}; }
  static constexpr Color purpleColor() { return {0.5f, 0, 0.5f, 1}; }
  static constexpr Color brownColor() { return {0.6f, 0.4f, 0.2f, 1}; }
  static constexpr Color clearColor() { return {0, 0, 0, 0}; }
  // Plain stand-ins for the platform's patterned and system colours.
  static constexpr Color groupTableViewBackgroundColor() { return {0.77f, 0.80f, 0.85f, 1}; }
  static constexpr Color viewFlipsideBackgroundColor() { return {0.12f, 0.12f, 0.14f, 1}; }
  static constexpr Color scrollViewTexturedBackgroundColor() { return {0.44f, 0.45f, 0.49f, 1}; }

  // "rgba(1,0,0.5,1)", components with up to three decimals.
  std::string description() const;
};

}  // namespace gfx
