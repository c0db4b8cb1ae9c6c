#pragma once
// Game controllers read from the input poll's timer thread: axes as 0..65535, buttons as a bit mask.
#include <atomic>
#include <cstdint>
#include <mutex>

union SDL_Event;

namespace kestrel {

struct JoystickCaps {
  uint32_t XMin = 0, XMax = 65535;
  uint32_t YMin = 0, YMax = 65535;
};

struct JoystickPosition {
  uint32_t X = 32767;
  uint32_t Y = 32767;
  uint32_t Buttons = 0;  // bit 0 is button 1
};

class Joystick {
public:
  virtual ~Joystick() = default;
  virtual int DeviceCount() = 0;
  // False when there is no such joystick.
  virtual bool GetCaps(int id, JoystickCaps& caps) = 0;
  // False when the joystick is missing or has stopped answering. Callable from any thread.
  virtual bool GetPosition(int id, JoystickPosition& position) = 0;
};

// The first SDL joystick. The event pump feeds it (HandleEvent) on the main thread; its state is kept
// in atomics so the timer thread reads it without touching SDL.
class SdlJoystick : public Joystick {
public:
  SdlJoystick();
  ~SdlJoystick() override;
  SdlJoystick(const SdlJoystick&) = delete;
  SdlJoystick& operator=(const SdlJoystick&) = delete;

  int DeviceCount() override;
  bool GetCaps(int id, JoystickCaps& caps) override;
  bool GetPosition(int id, JoystickPosition& position) override;

  // Opens joysticks as they arrive, forgets them as they go, and records axis and button changes.
  void HandleEvent(const SDL_Event& event);

private:
  void OpenFirst();
  void Close();

  bool initialized_ = false;
  void* joystick_ = nullptr;  // SDL_Joystick*
  int32_t instance_ = -1;
  std::atomic<bool> attached_ = false;
  std::atomic<uint32_t> x_ = 32767, y_ = 32767, buttons_ = 0;
  std::atomic<int> devices_ = 0;
};

// A joystick whose answers a test sets.
class FakeJoystick : public Joystick {
public:
  int DeviceCount() override { return Devices; }
  bool GetCaps(int id, JoystickCaps& caps) override;
  bool GetPosition(int id, JoystickPosition& position) override;

  void Set(uint32_t x, uint32_t y, uint32_t buttons);

  std::atomic<int> Devices = 1;
  std::atomic<bool> Answers = true;  // false: GetPosition fails
  JoystickCaps Caps;

private:
  std::mutex mutex_;
  JoystickPosition position_;
};

}  // namespace kestrel
