// A small full-screen program for the terminal smoke test, which drives it
// through tmux: a one-line input and a list, tab between them, ctrl+c to end.
// On the way out it prints what was entered. With an argument it first
// writes its process id into that file.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "term/choice.h"
#include "term/layout.h"
#include "term/program.h"
#include "term/text_input.h"

namespace {

using namespace tavro::term;

struct Loaded {};

class Demo : public Model {
 public:
  Demo() {
    name_.prompt = "Name: ";
    name_.placeholder = "type a name";
    name_.SetWidth(20);
    name_.Focus();
    fruit_.SetOptions({{"apple", "apple"}, {"banana", "banana"}, {"cherry", "cherry"}});
  }

  Cmd Init() override {
    return [] { return Loaded{}; };
  }

  Cmd Update(const Msg& msg) override {
    if (const auto* r = msg.As<ResizeMsg>()) {
      size_ = std::to_string(r->width) + "x" + std::to_string(r->height);
      return {};
    }
    if (msg.Is<Loaded>()) {
      status_ = "ready";
      return {};
    }
    if (const auto* k = msg.As<KeyMsg>()) {
      if (k->name == "ctrl+c") return Cmd::Quit();
      if (k->name == "tab") {
        on_list_ = !on_list_;
        on_list_ ? name_.Blur() : name_.Focus();
        return {};
      }
    }
    return on_list_ ? fruit_.Update(msg) : name_.Update(msg);
  }

  Block View() const override {
    Block body;
    body.Append(Line("Tavro terminal demo", {.bold = true}));
    body.Append(Line(status_ + " " + size_, {.faint = true}));
    body.Append(name_.View());
    body.Append(Line());
    body.Append(fruit_.View());
    return Box({.padding = {0, 1, 0, 1}, .border = BorderKind::kRounded, .border_style = {.fg = 12}}, body);
  }

  std::string Name() const { return name_.Value(); }
  std::string Fruit() const { return fruit_.Value(); }

 private:
  TextInput name_;
  SingleChoice fruit_;
  bool on_list_ = false;
  std::string status_ = "loading";
  std::string size_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    if (FILE* f = std::fopen(argv[1], "w")) {
      std::fprintf(f, "%d\n", static_cast<int>(getpid()));
      std::fclose(f);
    }
  }
  Demo demo;
  if (auto s = Run(demo); !s) {
    std::fprintf(stderr, "demo: %s\n", s.error().Text().c_str());
    return 1;
  }
  std::printf("input=%s choice=%s\n", demo.Name().c_str(), demo.Fruit().c_str());
  return 0;
}
