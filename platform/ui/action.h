#pragma once
// A reference to something to run now, such as a lambda written at the call
// of dispatch. It owns nothing and is not kept: the callable must outlive the
// call it is passed to. Unlike std::function it needs no copy of the callable
// and no management code per kind of lambda.

#include <memory>
#include <type_traits>

namespace ui {

class Action {
 public:
  template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Action>>>
  Action(F&& f)  // NOLINT: converts from any callable, as std::function does
      : target_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* target) { (*static_cast<std::remove_reference_t<F>*>(target))(); }) {}

  void operator()() const { call_(target_); }

 private:
  void* target_;
  void (*call_)(void*);
};

}  // namespace ui
