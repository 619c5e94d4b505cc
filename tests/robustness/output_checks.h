// Checks of what the program wrote, shared by the scripted and the
// end-to-end robustness tests: whole CR LF lines, whole nine-line FileArea
// blocks, valid DOS names and paths.
#pragma once

#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace robustness {

// Lines of a CR LF text; false when some line end is not CR LF.
inline bool SplitCrLf(const std::string& text, std::vector<std::string>& lines) {
  lines.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) return false;
    std::string line = text.substr(start, end - start);
    if (line.find_first_of("\r\n") != std::string::npos) return false;
    lines.push_back(line);
    start = end + 2;
  }
  return true;
}

// A valid DOS file name component: 1-8 characters, optionally a dot and 1-3
// more, upper case, none of the characters DOS forbids, no control bytes.
inline bool IsDosName(const std::string& name) {
  static const std::string kForbidden = " \"*+,./:;<=>?[\\]|";
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  for (const std::string& part : {base, ext}) {
    for (unsigned char c : part) {
      if (c < 0x20 || c == 0x7f || kForbidden.find(static_cast<char>(c)) != std::string::npos ||
          (c >= 'a' && c <= 'z')) {
        return false;
      }
    }
  }
  return true;
}

// A full DOS path: a drive letter, a colon, a backslash, then DOS names
// separated by backslashes (a trailing backslash allowed).
inline bool IsDosPath(const std::string& path) {
  if (path.size() < 3 || !std::isupper(static_cast<unsigned char>(path[0])) || path[1] != ':' ||
      path[2] != '\\') {
    return false;
  }
  size_t start = 3;
  while (start < path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (!IsDosName(path.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

// Checks that a control file holds nothing but whole nine-line FileArea
// blocks, and gives the blocks' Download paths.
inline ::testing::AssertionResult WholeBlocks(const std::string& control,
                                              std::vector<std::string>* downloads = nullptr) {
  std::vector<std::string> lines;
  if (!SplitCrLf(control, lines)) {
    return ::testing::AssertionFailure() << "not whole CR LF lines:\n" << control;
  }
  if (lines.size() % 9 != 0) {
    return ::testing::AssertionFailure() << lines.size() << " lines, not whole blocks:\n"
                                         << control;
  }
  static const char* kKeys[] = {"FileArea ",          "    Type            ",
                                "    ACS             ", "    Desc            ",
                                "    Download        ", "    Upload          ",
                                "    FileList        ", "End FileArea"};
  for (size_t block = 0; block < lines.size(); block += 9) {
    for (int i = 0; i < 8; ++i) {
      if (lines[block + i].rfind(kKeys[i], 0) != 0) {
        return ::testing::AssertionFailure()
               << "line " << block + i + 1 << " is \"" << lines[block + i] << "\"";
      }
    }
    if (!lines[block + 8].empty()) {
      return ::testing::AssertionFailure() << "line " << block + 9 << " is not empty";
    }
    if (downloads != nullptr) downloads->push_back(lines[block + 4].substr(20));
  }
  return ::testing::AssertionSuccess();
}

}  // namespace robustness
