// The little printer on the PDF Printer page: its picture moves a step every
// 150 ms along a short slant and starts again.
#pragma once

namespace zorv {

struct AnimationPlace {
  int Left = 0, Top = 0;
};

// The next step after `counter` (1 … 10, then 0 and on).
int NextAnimationStep(int counter);
// Where the picture stands at step `counter`: left 87 + counter × 6 / 10,
// top 107 − counter × 17 / 10, each rounded with halves to even.
AnimationPlace AnimationPlaceAt(int counter);

}  // namespace zorv
