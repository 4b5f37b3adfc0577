// A small program for the terminal test of the guided new-item form: it
// connects to the service that TAVRO_SERVER names (workspace TAVRO_WS, the
// configuration and token as tavro finds them), runs the form over an empty
// new item and prints what the form gave, one "key=value" line each.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "form/item_form.h"
#include "term/run_form.h"
#include "work/session.h"

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// One line per field, so line breaks in the answers are written as "\n".
std::string OneLine(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

int Die(const std::string& what) {
  std::printf("state=error\nerror=%s\n", what.c_str());
  return 1;
}

}  // namespace

int main() {
  using namespace tavro;
  auto session = work::Session::Load(Env("TAVRO_SERVER"), Env("TAVRO_WS"));
  if (!session) return Die(session.error().Text());
  if (auto s = (*session)->Connect(); !s) return Die(s.error().Text());

  const Context ctx = Context::Background();
  work::NewItem item;
  auto built = form::New(ctx, **session, item);
  if (!built) return Die(built.error().Text());
  const Status run = term::RunForm(*(*built)->Form, ctx);
  if (!run && !run.error().Is(term::ErrUserAborted())) return Die(run.error().Text());

  std::string labels;
  for (const std::string& l : item.Labels) labels += (labels.empty() ? "" : ",") + l;
  std::printf("state=%s\n", run ? "submitted" : "aborted");
  std::printf("confirmed=%s\n", (*built)->Confirmed ? "true" : "false");
  std::printf("project=%s\ntype=%s\ntitle=%s\ndescription=%s\n", item.Project.c_str(), item.Type.c_str(),
              OneLine(item.Title).c_str(), OneLine(item.Description).c_str());
  std::printf("owner=%s\npriority=%s\ndue=%s\nlabels=%s\n", item.Owner.c_str(), item.Priority.c_str(),
              OneLine(item.Due).c_str(), labels.c_str());
  return 0;
}
