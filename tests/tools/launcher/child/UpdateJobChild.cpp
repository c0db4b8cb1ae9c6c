// Applies a downloaded update archive (version 355) to an install folder, as the user of its
// environment (registry and register of jobs from it). After each file moved into the install
// folder it writes the file's index on its standard output and waits for one byte on its standard
// input before going on, so that a test can kill it at a chosen move.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Clock.h"
#include "tools/common/JobRegister.h"
#include "tools/launcher/Updater.h"

namespace {

class NoDownload final : public kestrel::Download {
public:
  Result ToFile(const std::string&, const std::filesystem::path&, const Progress&) override { return Result::Failed; }
  void Cancel() override {}
};

void ReportAndWait(int index) {
  const std::string line = std::to_string(index) + "\n";
  if (::write(STDOUT_FILENO, line.data(), line.size()) < 0) return;
  char ack;
  while (::read(STDIN_FILENO, &ack, 1) < 0) {
  }
}

std::vector<uint8_t> ReadFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrel;
  if (argc != 6 || std::string(argv[5]).size() != 128) {
    std::fprintf(stderr, "usage: %s <archive> <install folder> <temp folder> <key.pem> <signature hex>\n", argv[0]);
    return 2;
  }
  UpdateJob job;
  job.Offer.Version = 355;
  job.Offer.VersionText = "355";
  for (size_t i = 0; i < 64; ++i) {
    job.Offer.Signature[i] = static_cast<uint8_t>(std::stoul(std::string(argv[5] + 2 * i, 2), nullptr, 16));
  }
  job.InstallFolder = argv[2];
  job.TempFolder = argv[3];
  job.LauncherVersion = 100;
  job.PublicKey = ReadFile(argv[4]);
  const Environment environment = ProcessEnvironment();
  Registry registry(Registry::DefaultFolder(environment));
  SystemClock clock;
  NoDownload download;
  UpdateProgress progress;
  UpdateServices services{download, registry, clock, progress, [] {}, DefaultJobsFolder(environment), ReportAndWait};
  const bool done = ApplyUpdate(job, services, argv[1]).Outcome == UpdateOutcome::Done;
  std::printf("%s\n", done ? "done" : "failed");
  return done ? 0 : 1;
}
