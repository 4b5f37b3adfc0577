#include "cmd/tavro/edit_text.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/fold.h"
#include "cmd/tavro/env.h"
#include "config/private_file.h"
#include "i18n/i18n.h"
#include "proc/foreground.h"
#include "proc/process.h"

namespace tavro::cmd {

namespace {

std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    std::size_t end = i;
    while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end]))) ++end;
    if (end > i) words.emplace_back(s.substr(i, end - i));
    i = end;
  }
  return words;
}

Error SystemError(const std::string& what, int code) {
  return Error(what + ": " + std::strerror(code));
}

// The temporary file, removed on every way out unless it is handed over.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  // A new file holding `text`, with mode 0600 so that the text is for the
  // user's eyes only.
  Status CreateWith(std::string_view text) {
    if (auto st = Create(); !st) return st;
    return Write(text);
  }

  const std::string& Path() const { return path_; }

  // Hands the file over to the caller, who removes it.
  std::string Release() { return std::exchange(path_, {}); }

 private:
  Status Create() {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string pattern = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/tavro-XXXXXX.md";
    fd_ = ::mkostemps(pattern.data(), 3, O_CLOEXEC);
    if (fd_ < 0) return Fail(SystemError("open " + pattern, errno));
    path_ = pattern;
    return {};
  }

  Status Write(std::string_view text) {
    while (!text.empty()) {
      const ssize_t n = ::write(fd_, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(SystemError("write " + path_, errno));
      text.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd_);  // an error of the close changes nothing for the editor
    fd_ = -1;
    return {};
  }

  int fd_ = -1;
  std::string path_;
};

// A text that the editor saved but that cannot be read back (larger than a
// file is read whole) is still the user's work: its file stays, named
// below the cause. What is no regular file any more holds no text to keep.
Error Unread(TempFile& file, const Error& why) {
  struct stat st;
  if (::lstat(file.Path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return why;
  return KeptIn(why, file.Release());
}

// Which editor failed (its words as the user set them), and how.
Error EditorFailed(const std::vector<std::string>& editor, const Error& why) {
  std::string named;
  for (const std::string& word : editor) named += (named.empty() ? "" : " ") + word;
  return Wrap(i18n::T("editor.failed", named), why);
}

// An editor may save the user's text and fail after it: what it wrote
// stays, named below the cause, as when the service refuses it. A text it
// left as it was (`given`) or blank holds nothing to lose. Nor is a file
// kept after a Ctrl-C that ended the editor: it ends this program too,
// with no word of where the text would be.
Error Failed(TempFile& file, std::string_view given, const Error& why) {
  if (why.As<proc::Interrupted>()) return why;
  auto saved = config::ReadFileIfExists(file.Path());
  if (!saved) return Unread(file, why);
  if (!*saved || **saved == given || TrimSpace(**saved).empty()) return why;
  return KeptIn(why, file.Release());
}

}  // namespace

std::vector<std::string> EditorCommand(bool terminal, const cli::EnvLookup& env) {
  for (const char* name : {"VISUAL", "EDITOR"}) {
    if (auto value = env(name)) {
      auto words = Words(*value);
      if (!words.empty()) return words;
    }
  }
  if (terminal) return {"vi"};
  return {};
}

Result<Draft> EditTextWith(std::vector<std::string> editor, std::string_view text) {
  TempFile file;
  if (auto st = file.CreateWith(text); !st) return Fail(st.error());

  std::vector<std::string> words = editor;
  words.push_back(file.Path());
  const std::vector<char*> argv = proc::ArgVector(words);
  if (auto st = proc::RunInForeground(words[0].c_str(), argv.data()); !st)
    return Fail(Failed(file, text, EditorFailed(editor, st.error())));

  auto edited = config::ReadFileIfExists(file.Path());
  if (!edited) return Fail(Unread(file, edited.error()));
  if (!*edited) return Fail(SystemError("open " + file.Path(), ENOENT));
  return Draft(std::move(**edited), file.Release());
}

Result<Draft> DraftFile(std::string_view text) {
  TempFile file;
  if (auto st = file.CreateWith(text); !st) return Fail(st.error());
  return Draft(std::string(text), file.Release());
}

const Error& ErrNoEditor() {
  static const Error error("no terminal for an editor");
  return error;
}

Result<Draft> EditText(std::string_view text, bool terminal) {
  std::vector<std::string> editor = EditorCommand(terminal);
  if (editor.empty()) return Fail(ErrNoEditor());
  return EditTextWith(std::move(editor), text);
}

Result<std::string> ReadText(const Env& env, const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "-") {
    auto all = env.in->ReadAll();
    if (!all) return Fail("read standard input: input/output error");
    return std::string(TrimSpace(*all));
  }
  std::string joined;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += args[i];
  }
  return std::string(TrimSpace(joined));
}

}  // namespace tavro::cmd
