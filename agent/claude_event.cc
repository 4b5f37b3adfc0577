/*
 * Turns one line of claude's stream-json output into steps and outcome fields. The line is decoded
 * into a ClaudeLine through the RecordInfo bindings below. A "result" line overwrites the
 * outcome's answer, cost and token counts. An "assistant" line adds a step for each non-blank text
 * part and each tool_use part. A tool's input is not decoded into the record: RawInputs fetches it
 * as raw JSON text from the same line and matches it to the parts by position.
 */
#include "agent/claude_event.h"

#include <string>
#include <vector>

#include "agent/tokens.h"
#include "base/fold.h"
#include "json/json_record.h"
#include "json/raw_json.h"

namespace tavro::agent {

namespace {

// One part of message.content: Text is read for "text" parts and Name for "tool_use" parts.
struct ClaudePart {
  std::string Type;
  std::string Text;
  std::string Name;
};

struct ClaudeMessage {
  json::List<ClaudePart> Content;
};

// Token counts of a result line; the three input counts are summed into the outcome's InputTokens.
struct ClaudeUsage {
  std::int64_t InputTokens = 0;
  std::int64_t OutputTokens = 0;
  std::int64_t CacheReadInputTokens = 0;
  std::int64_t CacheCreationInputTokens = 0;
};

// One decoded line: Message is read only for "assistant" lines, and the other members only for
// "result" lines.
struct ClaudeLine {
  std::string Type;
  ClaudeMessage Message;
  std::string Result;
  bool IsError = false;
  double TotalCostUsd = 0;
  ClaudeUsage Usage;
};

}  // namespace

}  // namespace tavro::agent

// Binds each member to its JSON key for json::Decode; a part's "input" has no binding, so
// RawInputs reads it from the raw line instead.
template <>
struct tavro::json::RecordInfo<tavro::agent::ClaudePart> {
  static constexpr std::string_view kName = "ClaudePart";
  static constexpr FieldBinding kFields[] = {
      Field<&tavro::agent::ClaudePart::Type>("type"),
      Field<&tavro::agent::ClaudePart::Text>("text"),
      Field<&tavro::agent::ClaudePart::Name>("name"),
  };
};

template <>
struct tavro::json::RecordInfo<tavro::agent::ClaudeMessage> {
  static constexpr std::string_view kName = "ClaudeMessage";
  static constexpr FieldBinding kFields[] = {
      Field<&tavro::agent::ClaudeMessage::Content>("content"),
  };
};

template <>
struct tavro::json::RecordInfo<tavro::agent::ClaudeUsage> {
  static constexpr std::string_view kName = "ClaudeUsage";
  static constexpr FieldBinding kFields[] = {
      Field<&tavro::agent::ClaudeUsage::InputTokens>("input_tokens"),
      Field<&tavro::agent::ClaudeUsage::OutputTokens>("output_tokens"),
      Field<&tavro::agent::ClaudeUsage::CacheReadInputTokens>("cache_read_input_tokens"),
      Field<&tavro::agent::ClaudeUsage::CacheCreationInputTokens>("cache_creation_input_tokens"),
  };
};

template <>
struct tavro::json::RecordInfo<tavro::agent::ClaudeLine> {
  static constexpr std::string_view kName = "ClaudeLine";
  static constexpr FieldBinding kFields[] = {
      Field<&tavro::agent::ClaudeLine::Type>("type"),
      Field<&tavro::agent::ClaudeLine::Message>("message"),
      Field<&tavro::agent::ClaudeLine::Result>("result"),
      Field<&tavro::agent::ClaudeLine::IsError>("is_error"),
      Field<&tavro::agent::ClaudeLine::TotalCostUsd>("total_cost_usd"),
      Field<&tavro::agent::ClaudeLine::Usage>("usage"),
  };
};

namespace tavro::agent {

namespace {

// The value of the last member of `object` named `key` in any case, as
// the decoding of the record takes it; empty when there is none.
std::string_view RawMember(std::string_view object, std::string_view key) {
  auto members = json::ObjectMembers(object);
  if (!members) return {};
  std::string_view value;
  for (const auto& m : *members)
    if (json::KeyFoldEquals(m.key, key)) value = m.value;
  return value;
}

// The `input` of each part of the line's message.content as the bytes that
// claude sent: a tool's input is shown as claude wrote it, not re-encoded
// with other spacing and key order.
std::vector<std::string_view> RawInputs(std::string_view line) {
  std::vector<std::string_view> inputs;
  auto parts = json::ArrayElements(RawMember(RawMember(line, "message"), "content"));
  if (!parts) return inputs;
  // Index i of `inputs` belongs to part i of the decoded content, since both walk the same array
  // in order.
  for (std::string_view part : *parts) inputs.push_back(RawMember(part, "input"));
  return inputs;
}

}  // namespace

void ClaudeEvent(std::string_view line, Stepper& steps, RunOutcome& outcome) {
  ClaudeLine event;
  if (!json::Decode(line, event)) return;
  if (event.Type == "result") {
    // A later result replaces an earlier one rather than adding to it.
    outcome.Result = std::move(event.Result);
    outcome.Cost = event.TotalCostUsd;
    const ClaudeUsage& u = event.Usage;
    // Cache reads and cache creation count as input: 100 input, 2000 cache read and 50 cache
    // creation give 2150.
    outcome.InputTokens =
        AddTokens(AddTokens(u.InputTokens, u.CacheReadInputTokens), u.CacheCreationInputTokens);
    outcome.OutputTokens = u.OutputTokens;
    // An error result still keeps its answer, cost and tokens; only Failed and Error are set on
    // top.
    if (event.IsError) {
      outcome.Failed = true;
      outcome.Error = "Claude Code ended with an error";
    }
    return;
  }
  // Any other type changes nothing.
  if (event.Type != "assistant") return;
  std::vector<std::string_view> inputs;
  bool inputs_read = false;
  const auto& parts = event.Message.Content.items();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const ClaudePart& part = parts[i];
    // Text that is empty or only whitespace makes no step.
    if (part.Type == "text" && !TrimSpace(part.Text).empty()) {
      steps.Add("message", "", part.Text);
    } else if (part.Type == "tool_use") {
      // The raw line is parsed a second time only when a tool_use part appears, and at most once
      // per line.
      if (!inputs_read) inputs = RawInputs(line), inputs_read = true;
      // With fewer raw parts than decoded ones the index would run out of range, so such a tool
      // gets an empty input.
      steps.Add("tool", part.Name, i < inputs.size() ? inputs[i] : std::string_view());
    }
  }
}

}  // namespace tavro::agent
