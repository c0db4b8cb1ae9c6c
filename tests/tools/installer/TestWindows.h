/*
 * Opens fake windows whose whole state lives in a shared record. Open stores that record in
 * Windows and gives the same one to the returned SkinWindow, so a test can still read it after the
 * window has been destroyed.
 */
#pragma once
// Skinned windows that only record what they were asked; tests drive their events directly.
#include <memory>
#include <vector>

#include "platform/SkinWindow.h"

namespace kestrel::test {

class TestWindows final : public SkinWindowSystem {
public:
  struct Window {
    SkinWindowOptions Options;
    // Not owned: it points at the handler passed to Open, which must outlive any event a test
    // sends through it.
    SkinWindowEvents* Events = nullptr;
    bool Open = true;
    SkinImage Picture;
    int ShowCount = 0;
    SkinCursor Cursor = SkinCursor::Arrow;
    int Beeps = 0;
  };

  std::unique_ptr<SkinWindow> Open(const SkinWindowOptions& options, SkinWindowEvents& events) override {
    // A failed open leaves no record, so Windows counts successful opens.
    if (Fails) return nullptr;
    auto state = std::make_shared<Window>();
    state->Options = options;
    state->Events = &events;
    Windows.push_back(state);
    return std::make_unique<Opened>(state);
  }

  std::vector<std::shared_ptr<Window>> Windows;
  bool Fails = false;

private:
  class Opened final : public SkinWindow {
  public:
    explicit Opened(std::shared_ptr<Window> state) : state_(std::move(state)) {}
    ~Opened() override { state_->Open = false; }
    void Show(const SkinImage& picture) override {
      state_->Picture = picture;
      ++state_->ShowCount;
    }
    void SetCursor(SkinCursor cursor) override { state_->Cursor = cursor; }
    void Beep() override { ++state_->Beeps; }

  private:
    std::shared_ptr<Window> state_;
  };
};

}  // namespace kestrel::test
