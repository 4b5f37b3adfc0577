// Shell completion: the scripts that the `completion` command writes, and
// the candidates a command offers when it has no completer of its own.
//
// Every script calls the program with the words before the one being
// completed and the marker word; the word being completed is passed too
// when it starts with "-", so that the program can offer flag names. The
// program writes each candidate on a line of its own in the form that bash
// reads back as one word (ShellQuote); candidates come from the service and
// may hold anything, so no script ever puts one on a command line in any
// other form.
//
// Where the program writes no line at all, each shell completes file names,
// as it does for any program; where it writes a line, the shell offers what
// the program named and nothing else, and kNothingMore is the line that
// names nothing, for a command that has all its words.
#include <utf8proc.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/safe_text.h"
#include "base/utf8_rune.h"
#include "cli/cli_builtin.h"

namespace tavro::cli {

namespace {

// No candidate is written so: ShellQuote quotes a word that starts with "!".
constexpr std::string_view kNothingMore = "!nothing-more";

// bash also cuts words at "=" and ":" (COMP_WORDBREAKS): "--ws=acme" comes as
// "--ws", "=", "acme". The script joins such pieces back as they were typed,
// where no blank stands between them, and hands the candidates back without
// the part before the last "=" or ":", which bash keeps in place.
constexpr std::string_view kBash = R"(# bash completion for @PROG@: source <(@PROG@ completion bash)
_@FUNC@_complete() {
  local rest="$COMP_LINE" word glued=0 i
  local -a words=()
  for ((i = 0; i <= COMP_CWORD; i++)); do
    word="${COMP_WORDS[i]}"
    if ((i > 0)) && [[ "$rest" != [[:blank:]]* ]] &&
      { ((glued)) || [[ -n "$word" && -z "${word//[=:]/}" ]]; }; then
      words[${#words[@]}-1]+="$word"
    else
      words+=("$word")
    fi
    glued=0
    [[ -n "$word" && -z "${word//[=:]/}" ]] && glued=1
    rest="${rest#*"$word"}"
  done
  local cur="${words[${#words[@]}-1]}"
  local -a before=("${words[@]:1:${#words[@]}-2}")
  if [[ "$cur" == -* ]]; then
    before+=("$cur")
  fi
  # Within quotes bash cuts nothing.
  local kept="$cur"
  if [[ "$cur" != *[\'\"]* ]]; then
    [[ "$COMP_WORDBREAKS" == *=* ]] && kept="${kept##*=}"
    [[ "$COMP_WORDBREAKS" == *:* ]] && kept="${kept##*:}"
  fi
  kept="${cur%"$kept"}"
  local line answered=0
  COMPREPLY=()
  while IFS= read -r line; do
    answered=1
    if [[ "$line" == '@NOMORE@' ]]; then
      continue
    elif [[ "$line" == "$cur"* ]]; then
      COMPREPLY+=("${line#"$kept"}")
    # A candidate in single quotes also matches the word typed without them.
    elif [[ "${line#\'}" == "$cur"* ]]; then
      line="${line#\'}"
      COMPREPLY+=("'${line#"$kept"}")
    fi
  done < <("${words[0]}" "${before[@]}" @MARKER@ 2>/dev/null)
  if ((answered)); then
    compopt +o default +o bashdefault 2>/dev/null
  fi
  return 0
}
complete -o bashdefault -o default -F _@FUNC@_complete @PROG@
)";

// The program writes a candidate that a shell could read otherwise in single
// quotes, ready for bash. The other shells quote by their own rules, so
// their scripts take such a candidate back to its plain text first.
//
// The zsh script is also the file that compinit autoloads from $fpath: that
// file's text is the body of the completion function, run by the first Tab,
// so it defines the function and completes at once; sourced, it registers
// the function for later Tabs.
constexpr std::string_view kZsh = R"script(#compdef @PROG@
# zsh completion for @PROG@: save as _@PROG@ in a folder of $fpath before
# compinit runs, or after compinit: source <(@PROG@ completion zsh)
_@FUNC@() {
  local -a before candidates plain
  local c sq="'" esc="'\\''" answered=0
  before=("${(@)words[2,CURRENT-1]}")
  if [[ "${words[CURRENT]}" == -* ]]; then
    before+=("${words[CURRENT]}")
  fi
  candidates=("${(@f)$("${words[1]}" "${(@)before}" @MARKER@ 2>/dev/null)}")
  for c in "${(@)candidates}"; do
    [[ -z "$c" ]] && continue
    answered=1
    [[ "$c" == '@NOMORE@' ]] && continue
    if [[ "$c" == \'*\' ]]; then
      c="${c:1:-1}"
      c="${c//$esc/$sq}"
    fi
    plain+=("$c")
  done
  if (( ${#plain} )); then
    compadd -- "${(@)plain}"
  elif (( ! answered )); then
    _files
  fi
}
if [[ "${funcstack[1]}" == _@FUNC@ ]]; then
  _@FUNC@ "$@"
else
  compdef _@FUNC@ @PROG@
fi
)script";

// fish asks the function for its candidates with file names turned off, so
// that it runs no program for the suggestions that fish makes while a line
// is typed. Where the program wrote nothing, the function gives the file
// names that fish offers any program, through a command that has no
// completions of its own, as fish's own scripts do. fish puts a custom
// completion's leading "~" on the line as it stands, where it names a home
// folder: a candidate that starts with one is offered only into a word
// begun with a quote or a backslash, which keeps it as it is.
constexpr std::string_view kFish = R"script(# fish completion for @PROG@: @PROG@ completion fish | source
function __@FUNC@_complete
    set -l words (commandline -opc)
    set -l current (commandline -ct)
    if string match -q -- '-*' "$current"
        set -a words $current
    end
    set -l program $words[1]
    set -e words[1]
    set -l lines ($program $words @MARKER@ 2>/dev/null)
    if not set -q lines[1]
        complete -C"__@FUNC@_no_such_command $current"
        return
    end
    for c in $lines
        if test "$c" = '@NOMORE@'
            continue
        end
        if string match -q -- "'*'" "$c"
            set c (string sub -s 2 -e -1 -- "$c" | string replace -a -- "'\\''" "'")
        end
        if string match -q -- '~*' "$c"; and not string match -qr -- '^[\'"\\\\]' "$current"
            continue
        end
        printf '%s\n' "$c"
    end
end
complete -c @PROG@ -f -a '(__@FUNC@_complete)'
)script";

constexpr std::string_view kPwsh = R"script(# PowerShell completion for @PROG@: @PROG@ completion pwsh | Out-String | Invoke-Expression
Register-ArgumentCompleter -Native -CommandName '@PROG@' -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)
    $words = @($commandAst.CommandElements | ForEach-Object { $_.ToString() })
    if ($wordToComplete -ne '' -and -not $wordToComplete.StartsWith('-')) {
        $words = @($words | Select-Object -SkipLast 1)
    }
    $program = $words[0]
    $rest = @($words | Select-Object -Skip 1)
    & $program @rest '@MARKER@' 2>$null | Where-Object { $_ -ne '@NOMORE@' } | ForEach-Object {
        $text = $_
        if ($text.Length -ge 2 -and $text.StartsWith("'") -and $text.EndsWith("'")) {
            $text = $text.Substring(1, $text.Length - 2).Replace("'\''", "'")
        }
        $completion = $text
        if ($text -notmatch '^[\p{L}\p{M}\p{N}_.:/=%+-]+$') {
            $completion = "'" + ($text -replace '[''\u2018\u2019\u201A\u201B]', '$0$0') + "'"
        }
        if ($text -like "$wordToComplete*" -or $completion -like "$wordToComplete*") {
            [System.Management.Automation.CompletionResult]::new($completion, $text, 'ParameterValue', $text)
        }
    }
}
)script";

// Letters, digits and marks of any script, and the few ASCII signs that no
// shell gives a meaning of its own inside a word. An invisible character is
// none of these: the quotes around a word with one show that it holds more
// than it seems to.
bool IsPlainInWord(char32_t c) {
  if (c < 0x80) {
    const char ascii = static_cast<char>(c);
    return ascii::IsAlnum(ascii) || std::string_view("-_.,:/@+=%").find(ascii) != std::string_view::npos;
  }
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO: case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC: case UTF8PROC_CATEGORY_ME: case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL: case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

// No line of a candidate with one of these reaches the shell as it is; an
// empty one completes nothing, and one that begins with "-" would be an
// option of the command it completes. Noncharacters are left out too: fish
// keeps some of them for its own wildcards. An invisible character reaches
// the shell intact, quoted: a real name with a soft hyphen still completes.
bool CanBeOffered(std::string_view candidate) {
  bool offered = !candidate.empty() && !candidate.starts_with('-');
  ForEachRune(candidate, [&offered](Rune r, std::size_t) {
    if (IsControlOrReordering(r.value) || IsNoncharacter(r.value) ||
        (r.value == kReplacementChar && r.size == 1))
      offered = false;
  });
  return offered;
}

// Shell function names allow fewer characters than program names.
std::string FunctionName(std::string_view program) {
  std::string name(program);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

void Expand(io::Writer& out, std::string_view script, std::string_view program) {
  const std::string func = FunctionName(program);
  const std::pair<std::string_view, std::string_view> placeholders[] = {
      {"@PROG@", program}, {"@FUNC@", func}, {"@MARKER@", kCompletionMarker}, {"@NOMORE@", kNothingMore}};
  for (std::size_t at; (at = script.find('@')) != std::string_view::npos;) {
    out << script.substr(0, at);
    script.remove_prefix(at);
    std::size_t used = 1;
    std::string_view replacement = "@";  // "@" of the shells' own syntax
    for (const auto& [token, value] : placeholders) {
      if (script.starts_with(token)) {
        used = token.size();
        replacement = value;
      }
    }
    out << replacement;
    script.remove_prefix(used);
  }
  out << script;
}

}  // namespace

std::string ShellQuote(std::string_view text) {
  bool plain = !text.empty();
  ForEachRune(text, [&plain](Rune r, std::size_t) { plain = plain && IsPlainInWord(r.value); });
  if (plain) return std::string(text);
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

// The line goes out verbatim: the text written for people has its invisible
// characters shown as U+FFFD, which would complete a word the service never
// named. CanBeOffered keeps every character that acts on a terminal out.
void WriteCandidate(io::Writer& out, std::string_view candidate) {
  if (CanBeOffered(candidate)) out.Verbatim() << ShellQuote(candidate) << '\n';
}

void WriteNothingMore(io::Writer& out) { out << kNothingMore << '\n'; }

void WriteCompletionScript(io::Writer& out, std::string_view shell, std::string_view program) {
  if (shell == "bash") Expand(out, kBash, program);
  if (shell == "zsh") Expand(out, kZsh, program);
  if (shell == "fish") Expand(out, kFish, program);
  if (shell == "pwsh") Expand(out, kPwsh, program);
}

std::string_view LastWord(const Invocation& inv) {
  const std::vector<std::string>& line = inv.CommandLine();
  std::size_t end = line.size();
  if (end > 0 && line[end - 1] == kCompletionMarker) --end;
  return end > 1 ? std::string_view(line[end - 1]) : std::string_view();
}

const Flag* FlagAwaitingValue(const Invocation& inv) {
  std::string_view word = LastWord(inv);
  if (!word.starts_with('-') || word.find('=') != std::string_view::npos) return nullptr;
  const bool long_form = word.starts_with("--");
  word.remove_prefix(long_form ? 2 : 1);
  // A name of one letter is written "-p" (FlagForm): "--p" is a long name
  // still being typed, whose candidates are the flags that begin with it.
  if (long_form && word.size() == 1) return nullptr;
  for (const FlagValue& v : inv.Flags())
    if (Names(*v.flag, word)) return v.flag->kind == FlagKind::kBool ? nullptr : v.flag;
  return nullptr;
}

void DefaultComplete(const Context&, Invocation& inv) {
  if (FlagAwaitingValue(inv)) return;
  const std::string_view word = LastWord(inv);
  if (word.starts_with('-')) {
    std::vector<std::string> offered;
    for (const FlagValue& v : inv.Flags()) {
      std::vector<std::string_view> names{v.flag->name};
      names.insert(names.end(), v.flag->aliases.begin(), v.flag->aliases.end());
      for (std::string_view name : names) {
        std::string form = FlagForm(name);
        if (!form.starts_with(word) || std::ranges::find(offered, form) != offered.end()) continue;
        // The program's own names, which WriteCandidate would refuse for
        // the "-" that makes them flags.
        inv.Out() << form << '\n';
        offered.push_back(std::move(form));
      }
    }
    return;
  }
  for (const Command& c : inv.command().Subcommands())
    if (!c.hidden) WriteCandidate(inv.Out(), c.name);
  if (inv.command().HasSubcommands()) WriteCandidate(inv.Out(), "help");
}

}  // namespace tavro::cli
