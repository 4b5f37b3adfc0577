#include "creds/token_file.h"

#include <utility>

#include "config/private_file.h"
#include "json/json_record.h"
#include "json/json_writer.h"

namespace tavro::creds {

Result<TokenTable> ReadTokenFile(const std::string& path) {
  auto text = config::ReadFileIfExists(path);
  if (!text) return Fail(text.error());
  if (!*text) return TokenTable{};

  TokenTable tokens;
  if (auto s = json::Decode(std::string_view(**text), tokens); !s) return Fail(s.error());
  return tokens;
}

Status WriteTokenFile(const std::string& path, const TokenTable& tokens) {
  if (auto s = config::MakePrivateDirs(config::FolderOf(path)); !s) return s;
  // Written member by member rather than through the table's codec, which
  // writes a table that was never filled as null: the file always holds an
  // object.
  json::Writer w;
  w.BeginObject();
  for (const auto& [key, token] : tokens) {
    w.Key(key);
    w.String(token);
  }
  w.EndObject();
  auto compact = std::move(w).Finish();
  if (!compact) return Fail(compact.error());
  return config::ReplacePrivateFile(path, json::Indent(*compact, "  "));
}

}  // namespace tavro::creds
