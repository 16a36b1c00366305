#pragma once
// What a callback keeps of the object that started it: a request's answer, a browse's
// result or a converter's reply may come after the object has gone, and the callback
// asks before it touches the object. The object holds a Lifetime as a member; it ends
// with the object, or earlier with end() (before a destructor waits for a thread, say).
// Checked on the thread that ends it.

#include <memory>

namespace velkor::node {

class Lifetime {
 public:
  class Watch {
   public:
    bool ended() const { return alive_.expired(); }

   private:
    friend class Lifetime;
    explicit Watch(std::weak_ptr<const bool> alive) : alive_(std::move(alive)) {}
    std::weak_ptr<const bool> alive_;
  };

  Lifetime() = default;
  // A copy of an object is another object, with a lifetime of its own.
  Lifetime(const Lifetime&) : Lifetime() {}
  Lifetime& operator=(const Lifetime&) { return *this; }

  Watch watch() const { return Watch(alive_); }
  void end() { alive_.reset(); }

 private:
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace velkor::node
