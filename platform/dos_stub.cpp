// Placeholder until the DOS kernel lands: every drive is missing.
#include "platform/dos.h"
#include "platform/text_files.h"

namespace platform {

// Gives fixed answers to the Dos and TextFiles calls: lookups and opens fail with an error code,
// and setters ignore their arguments. Nothing is remembered between calls, so no result depends on
// an earlier one. TextFiles keeps its Dos reference but never calls through it.
struct Dos::State {};
Dos::Dos() : state_(std::make_unique<State>()) {}
Dos::~Dos() = default;
void Dos::MapDrive(char, const std::string&) {}
std::string Dos::DriveFolder(char) const { return {}; }
void Dos::ConfigureFromHost(const std::string&, const std::string&) {}
void Dos::SetStart(const std::string&, const std::string&) {}
// Stays 2 whatever SelectDrive was given.
int Dos::CurrentDrive() const { return 2; }
void Dos::SelectDrive(int) {}
// The path is emptied so that no stale text accompanies the error.
int Dos::GetCurrentDirectory(int, std::string& path) { path.clear(); return kInvalidDrive; }
int Dos::ChangeDirectory(const std::string&) { return kPathNotFound; }
int Dos::FindFirst(const std::string&, uint8_t, DosSearch&, FindEntry&) { return kFileNotFound; }
int Dos::FindNext(DosSearch&, FindEntry&) { return kNoMoreFiles; }
// The handle is left unwritten, as in OpenFile; callers must check the result first.
int Dos::CreateFile(const std::string&, uint8_t, int&) { return kPathNotFound; }
int Dos::OpenFile(const std::string&, int, int&) { return kFileNotFound; }
int Dos::CloseFile(int) { return kInvalidHandle; }
int Dos::DeleteFile(const std::string&) { return kFileNotFound; }
int Dos::GetAttributes(const std::string&, uint8_t&) { return kFileNotFound; }
std::string Dos::ProgramPath() const { return {}; }
int Dos::Resolve(const std::string&, bool, std::string&) { return kPathNotFound; }
void Dos::NoteWrite(const std::string&) {}
std::string DescribeDosResult(int) { return "error"; }

struct TextFiles::Slot {};
TextFiles::TextFiles(Dos& dos) : dos_(dos) {}
TextFiles::~TextFiles() = default;
// Number 1 can be offered every time because Open never succeeds in taking it.
int TextFiles::FreeFile() const { return 1; }
bool TextFiles::IsOpen(int) const { return false; }
int TextFiles::Open(int, const std::string&, FileMode) { return kPathNotFound; }
bool TextFiles::ReadLine(int, std::string&) { return false; }
// True from the start, so a loop that reads until the end stops before its first ReadLine.
bool TextFiles::AtEnd(int) { return true; }
int TextFiles::WriteLine(int, std::string_view) { return kInvalidHandle; }
int TextFiles::Close(int) { return 0; }
void TextFiles::CloseAll() {}
int TextFiles::Kill(const std::string&) { return kFileNotFound; }
int TextFiles::LastResult(int) const { return 0; }

}  // namespace platform
