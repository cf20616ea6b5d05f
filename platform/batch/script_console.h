#pragma once
// A console for tests: keys come from a script, a timeout passes at once on
// a hand-moved clock, and everything written is kept as one transcript.

#include <deque>
#include <functional>

#include "platform/batch/console.h"

namespace batch::testing {

class ManualClock : public Clock {
 public:
  std::chrono::steady_clock::time_point now() override { return now_; }
  void advance(std::chrono::milliseconds d) { now_ += d; }
  std::chrono::milliseconds elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - std::chrono::steady_clock::time_point{});
  }

 private:
  std::chrono::steady_clock::time_point now_{};
};

class ScriptConsole : public Console {
 public:
  // One scripted answer: a key, or a wait that lets every timeout run out.
  struct Step {
    int key = 0;
    bool waitOut = false;
    std::function<void()> before;  // runs when the key is asked for
  };
  explicit ScriptConsole(ManualClock& clock) : clock_(clock) {}

  void keys(const std::string& typed) {
    for (char c : typed) steps.push_back({static_cast<unsigned char>(c), false, nullptr});
  }
  void key(int k, std::function<void()> before = nullptr) { steps.push_back({k, false, std::move(before)}); }
  void waitOut() { steps.push_back({0, true, nullptr}); }

  void write(const std::string& text) override { transcript += text; }
  int readKey() override {
    Step s = next();
    if (s.waitOut) return kKeyClosed;  // a wait without a timeout never ends
    return s.key;
  }
  std::optional<int> readKey(std::chrono::milliseconds timeout) override {
    if (!steps.empty() && steps.front().waitOut) {
      steps.pop_front();
      clock_.advance(timeout);
      return std::nullopt;
    }
    return next().key;
  }
  void beep() override { ++beeps; }

  std::deque<Step> steps;
  std::string transcript;
  int beeps = 0;

 private:
  Step next() {
    if (steps.empty()) return {kKeyClosed, false, nullptr};
    Step s = steps.front();
    steps.pop_front();
    if (s.before) s.before();
    return s;
  }
  ManualClock& clock_;
};

}  // namespace batch::testing
