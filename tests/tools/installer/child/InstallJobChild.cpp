// Runs the installation job of a payload file into a folder, as the user of its environment.
// After each item it writes the item's index on its standard output and waits for one byte on its
// standard input before going on, so that a test can kill it at a chosen item.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Files.h"
#include "tools/installer/InstallJob.h"

namespace {

class ReportingListener final : public kestrel::InstallListener {
public:
  void ItemInstalled(int index, int) override {
    const std::string line = std::to_string(index) + "\n";
    if (::write(STDOUT_FILENO, line.data(), line.size()) < 0) return;
    char ack;
    while (::read(STDIN_FILENO, &ack, 1) < 0) {
    }
  }
  void ProgressChanged(int) override {}
};

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrel;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <payload.zip> <install folder>\n", argv[0]);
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
  ReportingListener listener;
  InstallJob job{argv[2], {}, {}};
  job.Settings.AppVersion = 354;
  const bool installed = InstallThread(job, {resources, registry, shell}, listener).Outcome == InstallOutcome::Installed;
  std::printf("%s\n", installed ? "done" : "failed");
  return installed ? 0 : 1;
}
