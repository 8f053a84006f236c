#pragma once
// A flag raised for the length of a scope and lowered however the scope ends, an exception
// included: a flag left raised would keep the window from ever doing that work again.

namespace kelvash::app {

class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~ScopedFlag() { flag_ = false; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
};

}  // namespace kelvash::app
