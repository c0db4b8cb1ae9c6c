/*
 * Checks the texts for result codes and the behaviour of message boxes. Every code in the table
 * goes through both the DirectDraw and the DirectShow lookup, because a code that one of them
 * names has to give the fallback text in the other. The box test covers line breaks, the recording
 * double and the real box without a display.
 */
#include <gtest/gtest.h>

#include "platform/MessageBox.h"
#include "platform/ResultCodes.h"

namespace kestrel {
namespace {

TEST(ResultCodes, SymbolicNames) {
  struct Case {
    uint32_t code;
    const char* directDraw;
    const char* directShow;
  };
  // No row is named by both lookups. 0x88760001 lies beside known DirectDraw codes but has no
  // name, while 0x00040242 and 0 have the top bit clear and so are no failures.
  const Case cases[] = {
      {0x80004005u, "DDERR_GENERIC", "Unspecified error"},
      {0x8007000Eu, "DDERR_OUTOFMEMORY", "Unspecified error"},
      {0x80070057u, "DDERR_INVALIDPARAMS", "Unspecified error"},
      {0x80004001u, "DDERR_UNSUPPORTED", "Unspecified error"},
      {0x800401F0u, "DDERR_NOTINITIALIZED", "Unspecified error"},
      {0x88760005u, "DDERR_ALREADYINITIALIZED", "Unspecified error"},
      {0x887601C2u, "DDERR_SURFACELOST", "Unspecified error"},
      {0x88760233u, "DDERR_NODIRECTDRAWHW", "Unspecified error"},
      {0x8876024Eu, "DDERR_UNSUPPORTEDMODE", "Unspecified error"},
      {0x887602A8u, "DDERR_NOTPAGELOCKED", "Unspecified error"},
      {0x88760001u, "Unspecified error", "Unspecified error"},
      {0x80040200u, "Unspecified error", "VFW_E_INVALIDMEDIATYPE"},
      {0x80040218u, "Unspecified error", "VFW_E_CANNOT_RENDER"},
      {0x80040240u, "Unspecified error", "VFW_E_UNKNOWN_FILE_TYPE"},
      {0x80040265u, "Unspecified error", "VFW_E_UNSUPPORTED_STREAM"},
      {0x800403F2u, "Unspecified error", "VFW_E_BAD_KEY"},
      {0x00040242u, "Unspecified error", "Unspecified error"},
      {0u, "Unspecified error", "Unspecified error"},
  };
  for (const Case& c : cases) {
    const auto code = static_cast<HResult>(c.code);
    EXPECT_EQ(DirectDrawErrorName(code), c.directDraw) << std::hex << c.code;
    EXPECT_EQ(DirectShowErrorName(code), c.directShow) << std::hex << c.code;
  }
}

TEST(MessageBox, LineBreaksAndRecording) {
  EXPECT_EQ(NormalizeLineBreaks("DirectDraw Error\r(DDERR_GENERIC)"), "DirectDraw Error\n(DDERR_GENERIC)");
  // The pair \r\n must become one break, not two, and a lone \r at the very end counts as well.
  EXPECT_EQ(NormalizeLineBreaks("a\r\nb\nc\r"), "a\nb\nc\n");
  RecordingMessageBox box;
  // Answer is what AskYesNo returns. Show and AskYesNo both add to Shown, told apart by Question.
  box.Answer = false;
  box.Show("Insufficient memory.", "Game", MessageIcon::Error);
  EXPECT_FALSE(box.AskYesNo("Keep?", "Game", MessageIcon::Question));
  ASSERT_EQ(box.Shown.size(), 2u);
  EXPECT_FALSE(box.Shown[0].Question);
  EXPECT_TRUE(box.Shown[1].Question);
  // Without a display the real box writes to stderr and answers No instead of failing.
  SdlMessageBox sdl({"OK", "Yes", "No"}, OnTerminate::QuitTheLoop);
  testing::internal::CaptureStderr();
  // The answer is kept so that the capture ends, and stderr is restored, before an expectation can
  // fail.
  const bool yes = sdl.AskYesNo("Keep the saves?", "Uninstall", MessageIcon::Question);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(yes);
  EXPECT_NE(printed.find("Keep the saves?"), std::string::npos);
}

}  // namespace
}  // namespace kestrel
