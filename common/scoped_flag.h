// A flag set for the length of a scope: what it held before comes back when
// the scope ends, also when an exception leaves it, so that a guard against
// re-entry never stays set.
#pragma once

namespace zorv {

class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag, bool value = true) : flag_(flag), was_(flag) { flag = value; }
  ~ScopedFlag() { flag_ = was_; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
  bool was_;
};

}  // namespace zorv
