#include "viewer/printer_animation.h"

namespace zorv {
namespace {

// n / 10 rounded to the nearest whole number, halves to even.
int TenthsRounded(int n) {
  const int sign = n < 0 ? -1 : 1;
  const int magnitude = n * sign;
  int whole = magnitude / 10;
  const int rest = magnitude % 10;
  if (rest > 5 || (rest == 5 && whole % 2 == 1)) ++whole;
  return sign * whole;
}

}  // namespace

int NextAnimationStep(int counter) { return counter >= 10 ? 0 : counter + 1; }

AnimationPlace AnimationPlaceAt(int counter) {
  return {87 + TenthsRounded(counter * 6), 107 + TenthsRounded(counter * -17)};
}

}  // namespace zorv
