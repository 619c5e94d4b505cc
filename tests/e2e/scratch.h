// For the end-to-end tests: a scratch folder holding a fresh copy of a fixture
// tree (by default the robustness fixture: a BBS tree, a CD and a TARVIK.CFG
// whose settings all pass) with the built program beside it, and the few
// readings of the screen the tests share.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/vterm_session.h"

namespace e2e {

namespace fs = std::filesystem;

inline fs::path SourceDirectory() {
  const char* source = std::getenv("TARVIK_SOURCE_DIR");
  return fs::path(source != nullptr ? source : TARVIK_SOURCE_DIR);
}

class Scratch {
 public:
  // A copy of a tree of the source folder (a fixture, or the demo); an empty
  // name starts from an empty folder that the test fills itself.
  explicit Scratch(const std::string& tree = "tests/fixtures/robustness") {
    std::string pattern = (fs::temp_directory_path() / "tarvik-e2e-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    if (!tree.empty()) fs::copy(SourceDirectory() / tree, path_, fs::copy_options::recursive);
    fs::copy_file(VtermSession::AppDirectory() + "/tarvik", path_ / "tarvik");
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const fs::path& path() const { return path_; }
  std::string Read(const std::string& relative) const {
    std::ifstream in(path_ / relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Write(const std::string& relative, const std::string& bytes) const {
    fs::path p = path_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // Later lines of TARVIK.CFG win over the fixture's.
  void AddSettings(const std::string& lines) const {
    std::ofstream(path_ / "TARVIK.CFG", std::ios::binary | std::ios::app) << lines;
  }
  // Options that start the copied program in its own folder.
  SessionOptions Options(const std::string& term = "xterm-256color",
                              const std::string& lang = "C.UTF-8") const {
    SessionOptions options;
    options.program = (path_ / "tarvik").string();
    options.term = term;
    options.lang = lang;
    options.working_directory = path_.string();
    return options;
  }

 private:
  fs::path path_;
};

// The row (1..rows) that shows the text, or 0.
inline int RowOf(const VtermSession& s, const std::string& text) {
  for (int row = 1; row <= s.rows(); ++row) {
    if (s.RowText(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

// The text of length cells from (row, column), one glyph per cell.
inline std::string Cells(const VtermSession& s, int row, int column, int length) {
  std::string out;
  for (int c = column; c < column + length; ++c) out += Utf8(s.Cell(row, c).glyph);
  return out;
}

// The column where the text starts on its row, or 0.
inline int ColumnOf(const VtermSession& s, int row, const std::string& text) {
  for (int column = 1; column <= s.columns(); ++column) {
    std::string cells;
    for (int c = column; c <= s.columns() && cells.size() < text.size(); ++c) {
      cells += Utf8(s.Cell(row, c).glyph);
    }
    if (cells == text) return column;
  }
  return 0;
}

// Waits for the program to end and expects a normal end (status 0).
inline void ExpectNormalExit(VtermSession& s, int timeout_ms = 5000) {
  int status = -1;
  ASSERT_TRUE(s.WaitExit(timeout_ms, status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// F10 on the form, after the form is there.
inline const char kF10[] = "\x1b[21~";

}  // namespace e2e
