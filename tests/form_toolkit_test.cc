// The form toolkit driven by hand, without a terminal: messages go into
// Update, background tasks are run here and their messages fed back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/choice_field.h"
#include "term/confirm_field.h"
#include "term/form.h"
#include "term/input_field.h"

namespace tavro::term {
namespace {

// A named key carries empty text; Type below sends each character as both its name and its text,
// as a typed key does.
KeyMsg Key(std::string name) { return KeyMsg{std::move(name), ""}; }

void Type(Form& form, std::string_view text) {
  for (char c : text) form.Update(KeyMsg{std::string(1, c), std::string(1, c)});
}

// Runs every task of `cmd` and returns their messages in order.
std::vector<Msg> RunTasks(const Cmd& cmd) {
  std::vector<Msg> out;
  // Tasks run here, one after another on this thread, instead of in the background.
  for (const Task& t : cmd.Tasks()) out.push_back(t());
  return out;
}

// Searches the plain text of the whole current view, help line included.
bool Shows(const Form& form, std::string_view text) { return form.View().Plain().find(text) != std::string::npos; }

// The help line of the form as it stands: its last line.
std::string HelpLine(const Form& form) {
  const Block view = form.View();
  // An empty view gives an empty string instead of reading past the end.
  return view.lines.empty() ? std::string() : view.lines.back().Plain();
}

// Three fixed options whose values a, b and c are what the bound variables hold.
const std::vector<Option> kFruit{{"Apple", "a"}, {"Banana", "b"}, {"Cherry", "c"}};

TEST(FormToolkit, FieldsStartFromTheirVariablesAndWriteEveryAnswerBack) {
  std::string fruit = "b", name = "Ada", notes = "one";
  // gone is no option's value; it stays in picks until the field is answered.
  std::vector<std::string> picks{"c", "gone"};
  bool sure = false;
  Form form;
  Group& g = form.AddGroup();
  g.Add<SelectField>(&fruit).Title("Fruit").Options(kFruit);
  g.Add<InputField>(&name).Title("Name");
  g.Add<TextField>(&notes).Title("Notes");
  g.Add<MultiSelectField>(&picks).Title("Picks").Options(kFruit);
  g.Add<ConfirmField>(&sure).Title("Sure?");
  form.Init();

  EXPECT_TRUE(Shows(form, "> Banana")) << form.View().Plain();
  EXPECT_EQ(fruit, "b");
  EXPECT_EQ(picks, (std::vector<std::string>{"c", "gone"})) << "fixed options leave it until answered";
  // Moving the cursor writes the answer at once: down from Banana writes c.
  form.Update(Key("down"));
  EXPECT_EQ(fruit, "c");
  form.Update(Key("tab"));
  Type(form, "!");
  EXPECT_EQ(name, "Ada!");
  form.Update(Key("tab"));
  // In the multi-line field enter adds a line break instead of moving on.
  form.Update(Key("enter"));
  Type(form, "two");
  EXPECT_EQ(notes, "one\ntwo") << "enter starts a new line in multi-line text";
  form.Update(Key("tab"));
  // Space toggles the option under the cursor, Apple; the answer is rebuilt from the options, so
  // gone is dropped and a comes before c.
  form.Update(KeyMsg{"space", " "});
  EXPECT_EQ(picks, (std::vector<std::string>{"a", "c"}));
  // Enter leaves the multi-select for the fifth field, the confirm.
  form.Update(Key("enter"));
  EXPECT_EQ(form.Focused(), &g.At(4));
  // left turns sure from false to true.
  form.Update(Key("left"));
  EXPECT_TRUE(sure);
  // Enter on the last field of the last group submits.
  form.Update(Key("enter"));
  EXPECT_EQ(form.State(), FormState::kSubmitted);
}

TEST(FormToolkit, AComplaintHoldsTheFieldUntilTheAnswerIsMended) {
  std::string first, second;
  Form form;
  Group& g = form.AddGroup();
  // Returns the complaint for an empty answer and nothing otherwise.
  auto nonEmpty = [](std::string_view s) { return s.empty() ? std::optional<std::string>("required") : std::nullopt; };
  g.Add<InputField>(&first).Title("First").Validate(nonEmpty);
  g.Add<InputField>(&second).Title("Second").Validate(nonEmpty);
  // The second group's only field writes the same variable as Second.
  form.AddGroup().Add<InputField>(&second).Title("Third");
  form.Init();

  // None of these keys leaves an empty First.
  for (const char* key : {"enter", "tab", "down"}) {
    form.Update(Key(key));
    EXPECT_EQ(form.CurrentField(), 0u) << key;
  }
  EXPECT_TRUE(Shows(form, "* required"));
  Type(form, "x");
  EXPECT_FALSE(Shows(form, "* required")) << "the complaint goes once mended";
  form.Update(Key("enter"));
  ASSERT_EQ(form.CurrentField(), 1u);
  // Going back is never refused; leaving the group checks all of it.
  form.Update(Key("up"));
  // Back on First, ctrl+u empties it, so the following down is refused again.
  form.Update(Key("ctrl+u"));
  form.Update(Key("down"));
  EXPECT_EQ(form.CurrentField(), 0u);
  Type(form, "y");
  // First now holds y and Second z, so the whole group passes and enter moves to group 1.
  form.Update(Key("enter"));
  Type(form, "z");
  form.Update(Key("enter"));
  EXPECT_EQ(form.CurrentGroup(), 1u);
  form.Update(Key("shift+tab"));
  EXPECT_EQ(form.CurrentGroup(), 0u) << "back from a group's first field to the last group's last";
  EXPECT_EQ(form.CurrentField(), 1u);
}

TEST(FormToolkit, OptionsAreComputedInTheBackgroundAndStaleAnswersDropped) {
  std::string kind = "a", item = "a2";
  Form form;
  form.AddGroup().Add<SelectField>(&kind).Options({{"A", "a"}, {"B", "b"}});
  // The options are computed from kind, watched through the pointer, so a change in kind asks for
  // them again.
  SelectField& items = form.AddGroup().Add<SelectField>(&item).OptionsFunc(
      [](const std::string& k) { return std::vector<Option>{{k + "1", k + "1"}, {k + "2", k + "2"}}; }, &kind);
  // Init returns one task for the computed options, built from kind as a.
  const Cmd first = form.Init();
  ASSERT_EQ(first.Tasks().size(), 1u);
  EXPECT_TRUE(items.Loading());
  // Enter moves on to the second group, whose list still waits for that task.
  form.Update(Key("enter"));
  EXPECT_TRUE(Shows(form, "loading…"));

  form.Update(Key("shift+tab"));
  // Answers that change while a computation runs start no other one, so a
  // held key cannot start threads without bound.
  EXPECT_TRUE(form.Update(Key("down")).Empty()) << "kind is now \"b\", computed once \"a\" is back";
  EXPECT_TRUE(form.Update(Key("up")).Empty());
  EXPECT_TRUE(form.Update(Key("down")).Empty());
  // Running the first task now gives options for a, though kind has since become b.
  const std::vector<Msg> stale = RunTasks(first);
  // The message for a is dropped, and the same Update returns one task for b, the current value.
  const Cmd second = form.Update(stale[0]);
  EXPECT_TRUE(items.Loading()) << "an overtaken answer is dropped";
  ASSERT_EQ(second.Tasks().size(), 1u) << "the newest answer only";
  const std::vector<Msg> fresh = RunTasks(second);
  form.Update(fresh[0]);
  EXPECT_FALSE(items.Loading());
  EXPECT_EQ(items.OptionList(), (std::vector<Option>{{"b1", "b1"}, {"b2", "b2"}}));
  // a2 is not among b1 and b2, so the variable takes the first option.
  EXPECT_EQ(item, "b1") << "the first option when the old answer is not offered";
  // Feeding the stale message a second time changes nothing.
  form.Update(stale[0]);
  EXPECT_EQ(item, "b1");

  // Another form's field never takes the message.
  std::string other_value = "x";
  Form other;
  SelectField& theirs = other.AddGroup().Add<SelectField>(&other_value).OptionsFunc(
      [](const std::string&) { return std::vector<Option>{{"x", "x"}}; }, &other_value);
  other.Init();
  other.Update(fresh[0]);
  EXPECT_TRUE(theirs.Loading());
}

TEST(FormToolkit, ComputedOptionsStartOnTheVariableAndAFailureOffersNothing) {
  std::string watched = "w", value = "q2";
  std::vector<std::string> many{"q3"};
  Form form;
  Group& g = form.AddGroup();
  // q2 is among the computed options, so the field keeps it.
  g.Add<SelectField>(&value).OptionsFunc(
      [](const std::string&) { return std::vector<Option>{{"1", "q1"}, {"2", "q2"}}; }, &watched);
  // A computation that throws leaves the field with no options.
  g.Add<MultiSelectField>(&many).OptionsFunc(
      [](const std::string&) -> std::vector<Option> { throw std::runtime_error("down"); }, &watched);
  // Every task from Init is run and its message fed back before the checks.
  for (const Msg& m : RunTasks(form.Init())) form.Update(m);
  EXPECT_EQ(value, "q2");
  EXPECT_TRUE(Shows(form, "> 2"));
  EXPECT_TRUE(Shows(form, "no options"));
  EXPECT_EQ(many, (std::vector<std::string>{"q3"})) << "without options the variable keeps its answer";
}

TEST(FormToolkit, TheConfirmationTitleFollowsTheAnswersItNames) {
  std::string title;
  bool yes = true;
  Form form;
  form.AddGroup().Add<InputField>(&title);
  // The title is recomputed from title, listed as what it depends on; after tea is typed and enter
  // moves to the confirm, it reads Make tea?.
  form.AddGroup()
      .Add<ConfirmField>(&yes)
      .Affirmative("Make")
      .Negative("Drop")
      .TitleFunc([&title] { return "Make " + title + "?"; }, {&title});
  form.Init();
  Type(form, "tea");
  form.Update(Key("enter"));
  EXPECT_TRUE(Shows(form, "Make tea?")) << form.View().Plain();
  EXPECT_TRUE(Shows(form, "Make")) << "its own labels";
  EXPECT_TRUE(Shows(form, "Drop"));
  // n answers no, writing false.
  form.Update(Key("n"));
  EXPECT_FALSE(yes);
}

TEST(FormToolkit, AbortAndSubmitReturnTheCallersCommands) {
  // Two empty types, so the messages of submit and abort can be told apart with Is.
  struct Done {};
  struct Gone {};
  struct Case {
    const char* key;
    FormState state;
  } cases[] = {{"ctrl+c", FormState::kAborted}, {"esc", FormState::kAborted}, {"enter", FormState::kSubmitted}};
  for (const Case& c : cases) {
    std::string v = "a";
    Form form;
    form.AddGroup().Add<SelectField>(&v).Options(kFruit);
    form.OnSubmit([] { return Done{}; });
    form.OnAbort([] { return Gone{}; });
    form.Init();
    // The one key ends the form; the Cmd it returns holds exactly the one task of the matching
    // callback.
    const std::vector<Msg> out = RunTasks(form.Update(Key(c.key)));
    EXPECT_EQ(form.State(), c.state) << c.key;
    ASSERT_EQ(out.size(), 1u) << c.key;
    EXPECT_EQ(out[0].Is<Done>(), c.state == FormState::kSubmitted) << c.key;
    // After the end, Update returns an empty Cmd and leaves the variable alone.
    EXPECT_TRUE(form.Update(Key("down")).Empty());
    EXPECT_EQ(v, "a") << "an ended form takes no more answers";
  }
}

TEST(FormToolkit, EscClosesAFilterLineInsteadOfAbandoningTheForm) {
  std::string v = "a";
  Form form;
  form.AddGroup().Add<SelectField>(&v).Options(kFruit);
  form.Init();
  // The slash opens the filter line; ch matches Cherry alone.
  form.Update(Key("/"));
  Type(form, "ch");
  EXPECT_EQ(HelpLine(form), "enter keep filter • esc clear filter • ctrl+c quit")
      << "esc is named once, for what it does on the filter line";
  form.Update(Key("enter"));  // keeps the filter, does not submit
  EXPECT_EQ(form.State(), FormState::kRunning);
  // Keeping the filter with its only shown option writes c.
  EXPECT_EQ(v, "c");
  form.Update(Key("/"));
  // The first esc clears the filter and the form keeps running; only a second esc aborts it.
  form.Update(Key("esc"));
  EXPECT_EQ(form.State(), FormState::kRunning);
  form.Update(Key("esc"));
  EXPECT_EQ(form.State(), FormState::kAborted);
}

// A filter that hides the option under the cursor hides what would be
// taken: enter takes nothing, in a one-field picker or further on in a
// form, and the list says why, for one option and for many alike.
TEST(FormToolkit, EnterTakesNothingWhileTheFilterShowsNoOption) {
  // The same steps run for a single select and for a multi-select.
  for (const bool many : {false, true}) {
    SCOPED_TRACE(many ? "many" : "one");
    std::string fruit = "a", after;
    std::vector<std::string> picks{"b"};
    Form form;
    Group& g = form.AddGroup();
    if (many)
      g.Add<MultiSelectField>(&picks).Options(kFruit);
    else
      g.Add<SelectField>(&fruit).Options(kFruit);
    g.Add<InputField>(&after);
    form.Init();
    // down puts the cursor on Banana, which for the single select writes b, before the filter
    // hides every option.
    form.Update(Key("down"));
    form.Update(Key("/"));
    Type(form, "zzz");
    // Neither enter, tab nor shift+tab leaves the first field or ends the form while nothing is
    // shown.
    for (const char* key : {"enter", "enter", "tab", "shift+tab"}) {
      form.Update(Key(key));
      EXPECT_EQ(form.Focused(), &g.At(0)) << key;
      EXPECT_EQ(form.State(), FormState::kRunning) << key;
    }
    EXPECT_TRUE(Shows(form, "nothing matches")) << form.View().Plain();
    EXPECT_EQ(HelpLine(form), "esc clear filter • ctrl+c quit") << "enter keeps no filter here";
    if (!many) {
      EXPECT_EQ(fruit, "b") << "the filter changes no answer";
    }
    EXPECT_EQ(picks, std::vector<std::string>{"b"});
    // Three backspaces remove zzz; an then matches Banana alone, the first enter keeps the filter
    // and the second leaves the list.
    for (int i = 0; i < 3; ++i) form.Update(Key("backspace"));
    Type(form, "an");  // Banana
    form.Update(Key("enter"));
    EXPECT_FALSE(Shows(form, "nothing matches"));
    form.Update(Key("enter"));
    EXPECT_EQ(form.Focused(), &g.At(1)) << "a filter that shows an option is kept and left";
  }
}

// Options computed again under a kept filter may leave it matching none:
// the form does not go on past the list, though it may go back.
TEST(FormToolkit, AKeptFilterThatNewOptionsDoNotMatchHoldsTheForm) {
  std::string kind = "a", last;
  std::vector<std::string> picks;
  Form form;
  Group& first = form.AddGroup();
  first.Add<SelectField>(&kind).Options({{"A", "a"}, {"B", "b"}});
  Group& g = form.AddGroup();
  g.Add<MultiSelectField>(&picks).OptionsFunc(
      [](const std::string& k) { return std::vector<Option>{{k + "-one", k + "1"}, {k + "-two", k + "2"}}; },
      &kind);
  g.Add<InputField>(&last);
  // Runs Init's task for kind a, so the list offers a-one and a-two.
  for (const Msg& m : RunTasks(form.Init())) form.Update(m);
  form.Update(Key("enter"));
  form.Update(Key("/"));
  // a-t matches a-two but not a-one; enter keeps the filter and space picks a2.
  Type(form, "a-t");
  form.Update(Key("enter"));
  form.Update(Key("space"));
  ASSERT_EQ(picks, std::vector<std::string>{"a2"});
  form.Update(Key("shift+tab"));
  // down writes b to kind; the returned task is run and fed back, so the list now offers b-one and
  // b-two, which a-t does not match.
  for (const Msg& m : RunTasks(form.Update(Key("down")))) form.Update(m);
  // Enter on kind moves forward to the list, which then holds the form.
  form.Update(Key("enter"));
  ASSERT_EQ(form.Focused(), &g.At(0));
  EXPECT_TRUE(Shows(form, "/ a-t")) << form.View().Plain();
  EXPECT_TRUE(Shows(form, "nothing matches")) << form.View().Plain();
  for (const char* key : {"enter", "tab"}) {
    form.Update(Key(key));
    EXPECT_EQ(form.Focused(), &g.At(0)) << key;
  }
  form.Update(Key("shift+tab"));
  EXPECT_EQ(form.Focused(), &first.At(0)) << "going back is never refused";
}

TEST(FormToolkit, TheViewKeepsToTheSizeAndShowsTheFocusedField) {
  std::vector<std::string> values(8);
  Form form;
  Group& g = form.AddGroup();
  // Eight titled fields in a form of 30 columns by 10 lines.
  for (std::size_t i = 0; i < values.size(); ++i) g.Add<InputField>(&values[i]).Title("Field " + std::to_string(i));
  form.SetWidth(30);
  form.SetHeight(10);
  form.Init();
  // Seven tabs focus the last field, Field 7, so the view has to scroll Field 0 out.
  for (int i = 0; i < 7; ++i) form.Update(Key("tab"));
  const Block view = form.View();
  EXPECT_EQ(view.Height(), 10);
  // Every line is padded or cut to exactly 30 columns.
  for (const Line& l : view.lines) EXPECT_EQ(l.Width(), 30) << l.Plain();
  EXPECT_TRUE(Shows(form, "Field 7"));
  EXPECT_FALSE(Shows(form, "Field 0"));
  EXPECT_TRUE(Shows(form, "submit")) << "the help line";
  // Without the help line the view still fills all 10 lines.
  g.ShowHelp(false);
  EXPECT_FALSE(Shows(form, "submit"));
  EXPECT_EQ(form.View().Height(), 10);
}

TEST(FormToolkit, ControlCharactersInOptionsNeverReachTheScreenRaw) {
  std::string v = "x";
  std::vector<std::string> many{"x"};
  bool yes = true;
  // Labels holding escape, bell, line-break and C1 bytes; the title and confirm texts below hold
  // more escapes.
  const std::vector<Option> evil{{"red\x1b[31m\x07 bell", "x"}, {"new\nline\x9b", "y"}};
  Form form;
  Group& g = form.AddGroup();
  g.Add<SelectField>(&v).Title("t\x1b]0;owned\x07").Options(evil);
  g.Add<MultiSelectField>(&many).Options(evil);
  g.Add<ConfirmField>(&yes).Affirmative("\x1b[2J").TitleFunc([] { return std::string("\r\x1b[H"); }, {});
  form.Init();
  const Block view = form.View();
  for (const Line& l : view.lines)
    for (const Span& s : l.spans)
      for (unsigned char c : s.text) EXPECT_TRUE(c >= 0x20 && c != 0x7f) << l.Plain();
  // The UTF-8 form of the C1 control U+009B must not appear either.
  EXPECT_EQ(view.Plain().find("\xc2\x9b"), std::string::npos) << "nor C1 controls";
}

// A title is one line of the service's or the user's text, such as a
// picker's item code or the project in the confirmation: a line break in it
// starts no line of its own, though a long title still wraps.
TEST(FormToolkit, ATitleWithALineBreakIsOneLine) {
  std::string v = "x";
  bool yes = true;
  Form form;
  Group& g = form.AddGroup();
  g.Add<SelectField>(&v).Title("ABC-1\n│ FORGED │: owner").Options({{"x", "x"}});
  form.AddGroup().Add<ConfirmField>(&yes).TitleFunc([] { return std::string("Create in A\r\nB: x?"); }, {});
  form.SetWidth(40);
  form.Init();
  // The bar and its space take 2 columns, the title 23 with its line break turned into a space,
  // and 15 spaces pad it to the width of 40.
  EXPECT_EQ(form.View().lines[0].Plain(), "┃ ABC-1 │ FORGED │: owner" + std::string(15, ' '));
  form.Update(Key("enter"));
  // CR and LF together become one space: 2 columns of bar, 17 of title and 21 of padding make 40.
  EXPECT_EQ(form.View().lines[0].Plain(), "┃ Create in A B: x?" + std::string(21, ' '));
  const Block wrapped = g.Add<InputField>(&v).Title(std::string(50, 'w')).View();
  // This field's view is 38 columns wide, two fewer than the form's 40, so the 50 letters wrap as
  // 38 and then 12.
  EXPECT_EQ(wrapped.lines[0].Plain(), std::string(38, 'w'));
  EXPECT_EQ(wrapped.lines[1].Plain(), std::string(12, 'w'));
}

}  // namespace
}  // namespace tavro::term
