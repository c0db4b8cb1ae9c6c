#pragma once
// A program run as a child process that reports each step it takes as a number on a line of its
// standard output, then waits for one byte on its standard input before going on: a test can stop
// it at a chosen step, look around, let it go on, or kill it there.
#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace kestrel::test {

class SteppedChild {
public:
  // Starts the program words[0] with the other words as its arguments and exactly the environment
  // given ("NAME=value" each).
  SteppedChild(const std::vector<std::string>& words, const std::vector<std::string>& environment);
  // Kills a child still running, and waits for it.
  ~SteppedChild();
  SteppedChild(const SteppedChild&) = delete;
  SteppedChild& operator=(const SteppedChild&) = delete;

  // The next step it reports; nothing once it reports no more (it printed its last word, or ended).
  std::optional<int> Next();
  // Lets it take its next step.
  void GoOn();
  // Kills it with SIGKILL, and answers its wait status.
  int Kill();
  // Waits for its end, and answers its wait status.
  int Wait();

private:
  pid_t pid_ = -1;
  FILE* lines_ = nullptr;
  int ack_ = -1;
};

}  // namespace kestrel::test
