/*
 * Turns one line of codex's JSON-lines output into steps and outcome fields. The line is decoded
 * into a CodexLine through the RecordInfo bindings, and its type selects the branch. Finished
 * agent messages and commands become steps, and each completed turn adds its tokens. An error or a
 * failed turn marks the run failed, with the line itself as the reason.
 */
#include "agent/codex_event.h"

#include <string>

#include "agent/tokens.h"
#include "base/fold.h"
#include "json/json_record.h"

namespace tavro::agent {

namespace {

struct CodexItem {
  std::string Type;
  std::string Text;
  std::string Command;
};

struct CodexUsage {
  std::int64_t InputTokens = 0;
  std::int64_t OutputTokens = 0;
};

struct CodexLine {
  std::string Type;
  CodexItem Item;
  CodexUsage Usage;
};

}  // namespace

}  // namespace tavro::agent

template <>
struct tavro::json::RecordInfo<tavro::agent::CodexItem> {
  static constexpr std::string_view kName = "CodexItem";
  static constexpr FieldBinding kFields[] = {
      Field<&tavro::agent::CodexItem::Type>("type"),
      Field<&tavro::agent::CodexItem::Text>("text"),
      Field<&tavro::agent::CodexItem::Command>("command"),
  };
};

template <>
struct tavro::json::RecordInfo<tavro::agent::CodexUsage> {
  static constexpr std::string_view kName = "CodexUsage";
  static constexpr FieldBinding kFields[] = {
      Field<&tavro::agent::CodexUsage::InputTokens>("input_tokens"),
      Field<&tavro::agent::CodexUsage::OutputTokens>("output_tokens"),
  };
};

template <>
struct tavro::json::RecordInfo<tavro::agent::CodexLine> {
  static constexpr std::string_view kName = "CodexLine";
  static constexpr FieldBinding kFields[] = {
      Field<&tavro::agent::CodexLine::Type>("type"),
      Field<&tavro::agent::CodexLine::Item>("item"),
      Field<&tavro::agent::CodexLine::Usage>("usage"),
  };
};

namespace tavro::agent {

void CodexEvent(std::string_view line, Stepper& steps, RunOutcome& outcome) {
  CodexLine event;
  if (!json::Decode(line, event)) return;
  if (event.Type == "item.completed") {
    if (event.Item.Type == "agent_message") {
      // The last message is the answer; an empty one is still a step.
      steps.Add("message", "", event.Item.Text);
      outcome.Result = std::move(event.Item.Text);
    } else if (!event.Item.Command.empty()) {
      steps.Add("tool", "command", event.Item.Command);
    }
  } else if (event.Type == "turn.completed") {
    // Turns add up, unlike claude's single result: turns with 300 and 500 input tokens give 800.
    outcome.InputTokens = AddTokens(outcome.InputTokens, event.Usage.InputTokens);
    outcome.OutputTokens = AddTokens(outcome.OutputTokens, event.Usage.OutputTokens);
  } else if (event.Type == "error" || event.Type == "turn.failed") {
    outcome.Failed = true;
    // The whole trimmed line is the reason, and a later error line replaces an earlier one.
    outcome.Error = std::string(TrimSpace(line));
  }
}

}  // namespace tavro::agent
