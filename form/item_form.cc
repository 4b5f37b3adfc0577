#include "form/item_form.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>

#include "i18n/i18n.h"
#include "term/choice_field.h"
#include "term/confirm_field.h"
#include "term/input_field.h"
#include "term/text.h"
#include "work/date.h"
#include "work/priority.h"

namespace tavro::form {

// The requests that compute options run on threads of their own, which the
// loop does not wait for; a form that goes, or a program that ends, must not
// leave one of them using the session. A request starts only while the form
// is there, and the form waits, after cancelling them, for those running.
class OptionRequests {
 public:
  explicit OptionRequests(const Context& ctx) : cancel_(WithCancel(ctx)) {}

  // Runs `request` with the form's context, unless the form has gone.
  template <class F>
  std::vector<term::Option> Run(F request) {
    {
      std::lock_guard lock(mu_);
      if (closed_) return {};
      ++running_;
    }
    std::vector<term::Option> out = request(cancel_.ctx);
    std::lock_guard lock(mu_);
    if (--running_ == 0) idle_.notify_all();
    return out;
  }

  void Close() {
    std::unique_lock lock(mu_);
    closed_ = true;
    cancel_.cancel();
    idle_.wait(lock, [this] { return running_ == 0; });
  }

 private:
  Cancelable cancel_;
  std::mutex mu_;
  std::condition_variable idle_;
  int running_ = 0;
  bool closed_ = false;
};

Item::~Item() {
  if (Requests) Requests->Close();
}

namespace {

using term::Option;
using Projects = work::SharedList<api::Project>;

std::vector<Option> ProjectOptions(const std::vector<api::Project>& projects) {
  std::vector<Option> out;
  out.reserve(projects.size());
  for (const api::Project& p : projects) out.push_back({p.Code + " · " + p.Name, p.Code});
  return out;
}

std::vector<Option> OwnerOptions(const std::vector<api::Member>& members, std::int64_t me) {
  std::vector<Option> out{{i18n::T("form.nobody"), ""}, {i18n::T("form.me"), "me"}};
  for (const api::Member& m : members)
    if (m.UserId != me) out.push_back({m.Fullname, m.UserCode});
  return out;
}

std::vector<Option> PriorityOptions() {
  std::vector<Option> out;
  for (std::string_view p : work::kPriorities)
    out.push_back({i18n::EnumText("priority", p), std::string(p)});
  return out;
}

// The project whose code is exactly `code`: a code typed in other letter
// case finds nothing here, as the options are offered for the service's own
// codes only.
const api::Project* Find(const Projects& projects, const std::string& code) {
  for (const api::Project& p : *projects)
    if (p.Code == code) return &p;
  return nullptr;
}

// The options of a project: `fetch`, a query of the session, gives its
// records and `option` makes one of them an option. They run on background
// threads: they hold the project list by value, and the session is made for
// concurrent use.
template <class Fetch, class ToOption>
term::OptionsFn ProjectChoices(std::shared_ptr<OptionRequests> requests, work::Session& session,
                               Projects projects, Fetch fetch, ToOption option) {
  return [requests, &session, projects, fetch, option](const std::string& code) {
    const api::Project* p = Find(projects, code);
    if (!p) return std::vector<Option>{};
    return requests->Run([&](const Context& ctx) {
      std::vector<Option> out;
      auto records = std::invoke(fetch, session, ctx, p->Id);
      if (!records) return out;
      for (const auto& r : *records) out.push_back(option(r));
      return out;
    });
  };
}

term::OptionsFn TypeOptions(std::shared_ptr<OptionRequests> requests, work::Session& session,
                            Projects projects) {
  return ProjectChoices(std::move(requests), session, std::move(projects), &work::Session::Types,
                        [](const api::ProjectType& t) { return Option{t.Label, t.Code}; });
}

term::OptionsFn LabelOptions(std::shared_ptr<OptionRequests> requests, work::Session& session,
                             Projects projects) {
  return ProjectChoices(std::move(requests), session, std::move(projects), &work::Session::Labels,
                        [](const api::Label& l) { return Option{l.Name, l.Name}; });
}

// White space as Unicode counts it, which is what a title is trimmed of.
bool IsSpace(char32_t r) {
  return (r >= 0x09 && r <= 0x0D) || r == 0x20 || r == 0x85 || r == 0xA0 || r == 0x1680 ||
         (r >= 0x2000 && r <= 0x200A) || r == 0x2028 || r == 0x2029 || r == 0x202F || r == 0x205F ||
         r == 0x3000;
}

std::optional<std::string> Required(std::string_view answer) {
  for (char32_t r : term::ToRunes(answer))
    if (!IsSpace(r)) return std::nullopt;
  return i18n::T("form.required");
}

std::optional<std::string> DueDate(std::string_view answer) {
  if (answer.empty()) return std::nullopt;
  auto date = work::ParseDate(answer);
  if (!date) return date.error().Text();
  return std::nullopt;
}

}  // namespace

Result<std::unique_ptr<Item>> New(const Context& ctx, work::Session& session, work::NewItem& item) {
  auto projects = session.Projects(ctx);
  if (!projects) return std::unexpected(projects.error());
  if ((*projects)->empty()) return Fail(i18n::T("err.noProjects"));
  auto members = session.Members(ctx);
  if (!members) return std::unexpected(members.error());

  if (item.Project.empty()) item.Project = session.ws.project;
  if (item.Project.empty()) item.Project = (*projects)->front().Code;
  if (item.Priority.empty()) item.Priority = "none";

  auto out = std::make_unique<Item>();
  out->Requests = std::make_shared<OptionRequests>(ctx);
  out->Form = std::make_unique<term::Form>();
  term::Form& form = *out->Form;

  form.AddGroup()
      .Add<term::SelectField>(&item.Project)
      .Title(i18n::T("form.project"))
      .Options(ProjectOptions(**projects));

  term::Group& what = form.AddGroup();
  what.Add<term::SelectField>(&item.Type)
      .Title(i18n::T("form.type"))
      .OptionsFunc(TypeOptions(out->Requests, session, *projects), &item.Project);
  what.Add<term::InputField>(&item.Title).Title(i18n::T("form.title")).Validate(Required);
  what.Add<term::TextField>(&item.Description).Title(i18n::T("form.description"));

  term::Group& details = form.AddGroup();
  details.Add<term::SelectField>(&item.Owner)
      .Title(i18n::T("form.owner"))
      .Options(OwnerOptions(**members, session.ws.user_id));
  details.Add<term::SelectField>(&item.Priority).Title(i18n::T("form.priority")).Options(PriorityOptions());
  details.Add<term::InputField>(&item.Due)
      .Title(i18n::T("form.due"))
      .Placeholder("YYYY-MM-DD")
      .Validate(DueDate);
  details.Add<term::MultiSelectField>(&item.Labels)
      .Title(i18n::T("form.labels"))
      .OptionsFunc(LabelOptions(out->Requests, session, *projects), &item.Project);

  // The question names the answers it asks about, so it follows the title
  // as it is typed, and the project when the user goes back to change it.
  form.AddGroup()
      .Add<term::ConfirmField>(&out->Confirmed)
      .Affirmative(i18n::T("form.create"))
      .Negative(i18n::T("form.cancel"))
      .TitleFunc([&item] { return i18n::T("form.confirm", item.Project, item.Title); },
                 {&item.Title, &item.Project});
  return out;
}

}  // namespace tavro::form
