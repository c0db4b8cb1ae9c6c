// Runs the installation job of a payload file into a folder, as the user of its environment.
// After each item it writes the item's index on its standard output and waits for one byte on its
// standard input before going on, so that a test can kill it at a chosen item. With "moves" after
// the folder it does so after each file moved into the folder instead.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Files.h"
#include "tools/common/JobRegister.h"
#include "tools/installer/InstallJob.h"

namespace {

void ReportAndWait(int index) {
  const std::string line = std::to_string(index) + "\n";
  if (::write(STDOUT_FILENO, line.data(), line.size()) < 0) return;
  char ack;
  while (::read(STDIN_FILENO, &ack, 1) < 0) {
  }
}

class ReportingListener final : public kestrel::InstallListener {
public:
  explicit ReportingListener(bool moves) : moves_(moves) {}
  void ItemInstalled(int index, int) override {
    if (!moves_) ReportAndWait(index);
  }
  void FileMoved(int index) override {
    if (moves_) ReportAndWait(index);
  }
  void ProgressChanged(int) override {}

private:
  bool moves_;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrel;
  const bool moves = argc == 4 && std::string(argv[3]) == "moves";
  if (argc != 3 && !moves) {
    std::fprintf(stderr, "usage: %s <payload.zip> <install folder> [moves]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<uint8_t> payload((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  MemoryResources resources;
  resources.Add("FILE", "103", std::move(payload));
  resources.Add("FILE", "107", {'F', 'O', 'N', 'T'});
  const Environment environment = ProcessEnvironment();
  Registry registry(Registry::DefaultFolder(environment));
  RecordingMessageBox messages;
  SystemShell shell(environment, messages);
  ReportingListener listener(moves);
  InstallJob job{argv[2], {}, {}};
  job.Settings.AppVersion = 354;
  const std::filesystem::path jobs = DefaultJobsFolder(environment);
  const bool installed =
      InstallThread(job, {resources, registry, shell, jobs}, listener).Outcome == InstallOutcome::Installed;
  std::printf("%s\n", installed ? "done" : "failed");
  return installed ? 0 : 1;
}
