/*
 * Writes a Config as TOML text in a fixed key order: the top-level strings first, then one
 * [workspaces.<slug>] table per entry in the map's sorted slug order. The Writer appends lines to
 * one buffer and records only the first error. Finish returns that error in place of the text, so
 * Encode can call every field without checking each one.
 */
#include "config/encode.h"

#include "base/utf8_rune.h"

#include <cstdint>
#include <optional>

namespace tavro::config {

namespace {

// Characters of a TOML bare key; any other character, or an empty key, forces quotes.
bool IsBareKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '-';
}

class Writer {
 public:
  // The first failure is kept; later calls do nothing.
  void Text(std::string_view key, std::string_view value, std::string_view where) {
    if (error_) return;
    if (!IsValidUtf8(value)) {
      SetError(std::string(where) + std::string(key) + " is not valid UTF-8");
      return;
    }
    out_ += key;
    out_ += " = ";
    out_ += QuoteString(value);
    out_ += '\n';
  }
  // Never fails, so it skips the error check; after an error its output is dropped by Finish
  // anyway.
  void Integer(std::string_view key, std::int64_t value) {
    out_ += key;
    out_ += " = ";
    out_ += std::to_string(value);
    out_ += '\n';
  }
  void Time(std::string_view key, const DateTime& value, std::string_view where) {
    if (error_) return;
    auto text = FormatDateTime(value);
    if (!text) {
      SetError(std::string(where) + std::string(key) + ": " + text.error().Text());
      return;
    }
    out_ += key;
    out_ += " = ";
    out_ += *text;
    out_ += '\n';
  }
  void Table(std::string_view slug) {
    out_ += "\n[workspaces.";
    out_ += QuoteKey(slug);
    out_ += "]\n";
  }
  void SetError(std::string text) {
    if (!error_) error_ = "encoding configuration: " + std::move(text);
  }

  Result<std::string> Finish() {
    if (error_) return Fail(*error_);
    return std::move(out_);
  }

 private:
  std::string out_;
  std::optional<std::string> error_;
};

}  // namespace

std::string QuoteString(std::string_view text) {
  // Escapes byte by byte: multibyte UTF-8 sequences pass through unchanged because every byte of
  // them is 0x80 or above.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        // TOML forbids the other control characters and DEL in a basic string.
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string QuoteKey(std::string_view key) {
  // An empty key starts as not bare, so it comes out as a quoted empty string.
  bool bare = !key.empty();
  for (char c : key) bare = bare && IsBareKeyChar(c);
  return bare ? std::string(key) : QuoteString(key);
}

Result<std::string> Encode(const Config& cfg) {
  Writer w;
  w.Text("server", cfg.server, "");
  if (!cfg.workspace.empty()) w.Text("workspace", cfg.workspace, "");
  if (!cfg.lang.empty()) w.Text("lang", cfg.lang, "");
  for (const auto& [slug, ws] : cfg.workspaces) {
    // A bad slug ends the loop; the error already set makes Finish fail, so later entries would be
    // discarded anyway.
    if (!IsValidUtf8(slug)) {
      w.SetError("a workspace slug is not valid UTF-8");
      break;
    }
    // The dotted prefix for this entry's error messages, e.g. workspaces.a. for slug a.
    std::string where = "workspaces." + QuoteKey(slug) + ".";
    w.Table(slug);
    w.Text("name", ws.name, where);
    if (!ws.project.empty()) w.Text("project", ws.project, where);
    w.Integer("token_id", ws.token_id);
    w.Time("expires", ws.expires, where);
    w.Integer("user_id", ws.user_id);
    w.Text("user_name", ws.user_name, where);
    w.Text("user_code", ws.user_code, where);
  }
  return w.Finish();
}

}  // namespace tavro::config
