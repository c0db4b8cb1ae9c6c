// Types arbitrary bytes in the message box: the first byte picks the code page, Instant typing and
// number input; the rest, split at line feeds, gives up to four lines and a choice. The box runs for a
// bounded number of frames with a decision now and then, and must stay within its own rules.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gamestate/LGD_System.h"
#include "platform/Exception.h"
#include "scenes/GameMessageWindow.h"
#include "tests/support/WindowServices.h"

using namespace kestrel;

namespace {

// A box that is still open after this many frames is no failure; the limit just ends the run.
constexpr int kFrames = 600;

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Both settings live on across inputs, so the system fields the box is to start from are
  // assigned anew on each run.
  static test::TWindowServices western(1252), japanese(932);
  const uint8_t flags = data[0];
  test::TWindowServices& setting = (flags & 1) != 0 ? japanese : western;
  const bool instant = (flags & 2) != 0;
  TLcfgSystem& system = *setting.system;
  system.SceneState = (flags & 4) != 0 ? ssField : ssTitle;
  // The lowest int32 is written as a subtraction because 2147483648 on its own does not fit an
  // int.
  system.SetVariable(3, -2147483647 - 1);
  system.FaceName = (flags & 8) != 0 ? "Face" : "";
  system.MessageFromEvent = 1;

  TMessageLinks links;
  links.Gold = [] { return 10; };
  links.PartyScreenY = [] { return 120; };
  links.FirstMemberId = [] { return 1; };
  // IDs outside 1 to 3 throw. The try block further down covers only the adding of lines, so an
  // exception that leaves Update or Draw ends the run as a crash.
  links.HeroName = [](int32_t id) -> std::string {
    if (id < 1 || id > 3) throw Exception("Event script referenced a hero that does not exist.");
    return id == 2 ? "\x83\x41\x83\x4c" : "Hero";
  };
  links.TestPlay = true;
  TLcfMessageWindow box(*setting.services, links);
  box.SetupMessage();
  // The top three bits give 0 to 7, doubled to an even count from 0 to 14: flags of 0x70 give 3
  // and so 6 digits.
  if ((flags & 16) != 0) box.NumberDigits = (flags >> 5) * 2;
  auto states = std::make_shared<std::vector<uint8_t>>();
  box.Result = TResultCell(states, 1);
  box.CancelChoice = 5;

  std::vector<std::string_view> parts;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t start = 0;
  // At most five parts are taken, and text after the fifth is dropped. Empty text still gives one
  // empty part, and "a\n" gives "a" and an empty one.
  while (parts.size() < 5) {
    const size_t end = text.find('\n', start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  try {
    for (size_t i = 0; i < parts.size(); ++i) {
      if (i < 4) {
        box.AddLine(parts[i]);
      } else {
        box.AddChoice(parts[i]);
      }
    }
  } catch (const Exception&) {
    return 0;
  }
  Require(box.LineCount() <= TLcfMessageWindow::kMaxLines);
  Require(box.ItemCount <= box.LineCount());

  TMultiInput& input = setting.fake.Input;
  for (int frame = 0; frame < kFrames && box.IsVisible(); ++frame) {
    // Decision falls on frames 96, 193 and so on up to 581, and Down on 12, 25, 38 and so on. The
    // two don't meet within 600 frames.
    const uint32_t press = frame % 97 == 96 ? ButtonBit(ibDecision) : frame % 13 == 12 ? ButtonBit(ibDown) : 0;
    input.Trigger = press;
    input.Repeat = press;
    input.Held = press | (instant ? ButtonBit(ibShift) : 0);
    box.Update();
    box.Draw();
    // Update may have closed the box, and the rules below are checked only while it is open.
    if (!box.IsVisible()) break;
    // CurrentLine may equal the line count, one past the last line.
    Require(box.CurrentLine >= 0 && box.CurrentLine <= box.LineCount());
    Require(box.TextColor >= 0 && box.TextColor < kTextColorCount);
    Require(box.Speed >= 0 && box.Speed <= 20);
    Require(box.Index >= 0 && (box.ItemCount == 0 || box.Index < box.ItemCount));
    Require(box.NumberDigits <= TLcfMessageWindow::kMaxNumberDigits || !box.Active);
  }
  // The result cell was made with index 1, so the shared vector may not grow beyond two elements.
  Require(states->size() <= 2);
  box.Hide();
  return 0;
}
