#include "platform/batch/batch_backend.h"

#include <cerrno>

namespace platform {

namespace {

// The last line of every box that waits for a key. There is no keyboard
// here, and the run goes on by itself.
constexpr std::string_view kKeyRequest = "Press <ANY KEY> to continue.";

bool HasText(const std::string& line) {
  return line.find_first_not_of(' ') != std::string::npos;
}

std::string_view Trimmed(std::string_view line) {
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::vector<std::string> BoxParagraphs(const std::vector<std::string>& lines) {
  std::vector<std::string> paragraphs;
  bool open = false;
  for (const std::string& line : lines) {
    if (!HasText(line) || Trimmed(line) == kKeyRequest) {
      open = false;
      continue;
    }
    if (!open) {
      paragraphs.emplace_back();
    } else {
      paragraphs.back() += ' ';
    }
    paragraphs.back() += Trimmed(line);
    open = true;
  }
  return paragraphs;
}

BatchBackend::BatchBackend(std::FILE* lines_out, std::FILE* boxes_out)
    : lines_out_(lines_out), boxes_out_(boxes_out) {}

void BatchBackend::Check(bool written) {
  // The stream's buffer hides the failure until it is flushed; errno is
  // that of the write behind the flush.
  if (!written && output_error_ == 0) output_error_ = errno != 0 ? errno : EIO;
}

void BatchBackend::TeletypeText(std::string_view text) {
  Check(std::fwrite(text.data(), 1, text.size(), lines_out_) == text.size());
}

void BatchBackend::TeletypeLineEnd() { Check(std::fputc('\n', lines_out_) != EOF); }

int BatchBackend::OutputError(bool flush) {
  if (flush) Check(std::fflush(lines_out_) == 0);
  return output_error_;
}

void BatchBackend::BoxText(const std::vector<std::string>& lines) {
  // What was printed before the box comes first, as on the screen.
  Check(std::fflush(lines_out_) == 0);
  for (const std::string& paragraph : BoxParagraphs(lines)) {
    std::fprintf(boxes_out_, "%s\n", paragraph.c_str());
  }
  std::fflush(boxes_out_);
}

}  // namespace platform
