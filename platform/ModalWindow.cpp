/*
 * Stands in for real windows with records that a test can read. The system and each window it
 * opens share one record, so caption, size and pictures stay readable after the window object is
 * gone, when the record is marked closed. Events come from the system's own queue, held by
 * reference, so the system must outlive its windows.
 */
#include "platform/ModalWindow.h"

#include "platform/Exception.h"

namespace kestrel {

namespace {

class ScriptedModalWindow final : public ModalWindow {
public:
  ScriptedModalWindow(std::shared_ptr<ScriptedModalWindowSystem::Window> state, std::deque<ModalEvent>& events)
      : state_(std::move(state)), events_(events) {}
  ~ScriptedModalWindow() override { state_->Open = false; }

  void Show(const SkinImage& picture) override { state_->Pictures.push_back(picture); }

  ModalEvent WaitEvent() override {
    if (events_.empty()) throw Exception("the script has no event left for \"" + state_->Caption + "\"");
    const ModalEvent event = events_.front();
    events_.pop_front();
    return event;
  }

private:
  std::shared_ptr<ScriptedModalWindowSystem::Window> state_;
  std::deque<ModalEvent>& events_;
};

}  // namespace

std::unique_ptr<ModalWindow> ScriptedModalWindowSystem::Open(const std::string& caption, int width, int height) {
  // A refused open leaves no record in Windows.
  if (Fails) return nullptr;
  auto state = std::make_shared<Window>();
  state->Caption = caption;
  state->Width = width;
  state->Height = height;
  Windows.push_back(state);
  return std::make_unique<ScriptedModalWindow>(state, Events);
}

}  // namespace kestrel
