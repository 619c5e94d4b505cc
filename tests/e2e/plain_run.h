// For the end-to-end tests of runs without a terminal: the built program
// started with its standard input from /dev/null and its two output streams
// caught in files, as a script or cron would start it.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

struct PlainRun {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs program with args in working_directory ("" for the test's own). With
// stdout_closed the program starts with its standard output closed, as a
// script's >&- starts it; out then stays empty.
inline PlainRun RunPlain(const std::string& program, const std::vector<std::string>& args,
                         const std::string& working_directory = "",
                         bool stdout_closed = false) {
  char out_name[] = "/tmp/tarvik-out-XXXXXX";
  char err_name[] = "/tmp/tarvik-err-XXXXXX";
  const int out_fd = mkstemp(out_name);
  const int err_fd = mkstemp(err_name);
  PlainRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    if (stdout_closed) close(1);
    if (!working_directory.empty() && chdir(working_directory.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  close(out_fd);
  close(err_fd);
  run.out = ReadWhole(out_name);
  run.err = ReadWhole(err_name);
  unlink(out_name);
  unlink(err_name);
  return run;
}

}  // namespace e2e
