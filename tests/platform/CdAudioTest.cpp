/*
 * Checks where the CD device path comes from and how opening and using something that is no drive
 * fails.
 */
#include <gtest/gtest.h>

#include "platform/CdAudio.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

TEST(CdAudio, DevicePathFromTheEnvironment) {
  EXPECT_EQ(CdAudioDevicePath(FixedEnvironment({{"KESTREL_CDROM", "/dev/sr1"}})), "/dev/sr1");
  // An empty variable counts as unset.
  EXPECT_EQ(CdAudioDevicePath(FixedEnvironment({{"KESTREL_CDROM", ""}})), "/dev/cdrom");
  EXPECT_EQ(CdAudioDevicePath(FixedEnvironment({})), "/dev/cdrom");
}

// No drive here: the ioctl backend is seen refusing on whatever it is given.
TEST(CdAudio, RefusesWhatIsNotADriveWithADisc) {
  test::TempDir dir;
  // A path that does not exist yields no object at all, whereas an existing path that is no drive
  // yields one whose calls report failure.
  EXPECT_EQ(OpenCdAudio(dir / "missing"), nullptr);
  for (const auto& path : {std::filesystem::path("/dev/null"), dir.Write("disc.iso", std::string(4096, '\0'))}) {
    SCOPED_TRACE(path.string());
    auto drive = OpenCdAudio(path);
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->TrackCount(), 0);
    EXPECT_FALSE(drive->Play(1, 0));
    EXPECT_EQ(drive->Status(), CdAudioStatus::Unknown);
    drive->Stop();
  }
}

}  // namespace
}  // namespace kestrel
