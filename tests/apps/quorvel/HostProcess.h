#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

// A command of the built `quorvel` as a child process with piped stdin and stdout.
class HostProcess {
 public:
  struct Options {
    std::string errorFile;   // takes the child's stderr when given
    std::string workingDir;  // the child's working directory when given
  };

  explicit HostProcess(const std::vector<std::string>& args, const std::string& errorFile = {})
      : HostProcess(args, Options{errorFile, {}}) {}
  HostProcess(const std::vector<std::string>& args, const Options& options) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      if (!options.errorFile.empty()) {
        const int err = open(options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) dup2(err, 2), close(err);
      }
      close(in[0]), close(in[1]), close(out[0]), close(out[1]);
      if (!options.workingDir.empty() && chdir(options.workingDir.c_str()) != 0) _exit(126);
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~HostProcess() {
    CloseInput();
    CloseOutput();
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  bool Started() const { return pid_ > 0 && in_ >= 0; }

  // Writes all of `bytes` to the child's stdin; false when it cannot. Any thread.
  bool Write(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t n = write(in_, bytes.data() + at, bytes.size() - at);
      if (n <= 0) return false;
      at += static_cast<std::size_t>(n);
    }
    return true;
  }
  void Send(const std::string& line) { EXPECT_TRUE(Write(line + "\n")) << "the child no longer reads its input"; }
  void CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  // Closes the read end of the child's stdout: its next write finds nobody there.
  void CloseOutput() {
    if (out_ >= 0) close(out_);
    out_ = -1;
    ended_ = true;
  }
  void Signal(int signal) { kill(pid_, signal); }

  // Reads output lines until one at or after line `from` satisfies `done`, or the output ends;
  // a guard stops a hung child.
  template <class F>
  bool ReadUntil(F&& done, std::size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (std::size_t seen = from;;) {
      for (; seen < lines.size(); ++seen)
        if (done(lines[seen])) return true;
      if (ended_ || std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) {
        ended_ = true;
        continue;
      }
      pending_.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t nl; (nl = pending_.find('\n')) != std::string::npos; pending_.erase(0, nl + 1))
        lines.push_back(pending_.substr(0, nl));
    }
  }
  // The exit code, or -1 when the child did not exit by itself (a signal ended it).
  int Wait() {
    ReadUntil([](const std::string&) { return false; });
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::vector<std::string> lines;  // stdout, one entry per line

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  bool ended_ = false;
  bool waited_ = false;
  std::string pending_;
};

}  // namespace testsupport
