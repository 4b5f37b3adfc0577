// Forms: groups of fields shown one group at a time, which the user walks
// through and ends by submitting or abandoning. A form is a piece of a
// model: the owner hands it the loop's messages (Update), shows its View,
// and starts the commands it returns, among them the background
// computations of options and, when the form ends, the owner's own submit
// or abort command. RunForm (term/run_form.h) runs one on its own.
//
// Keys: tab, enter (and down in a one-line field) go to the next field;
// shift+tab (and up in a one-line field) to the one before. Enter on the
// last field of a group checks the group and goes on to the next, and on
// the last group submits. In multi-line text enter starts a new line, so
// tab leaves it. Esc and ctrl+c abandon the form.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "term/binding.h"
#include "term/block.h"
#include "term/cmd.h"
#include "term/field.h"
#include "term/help.h"
#include "term/msg.h"

namespace tavro::term {

enum class FormState { kRunning, kSubmitted, kAborted };

class Group {
 public:
  Group() = default;
  Group(const Group&) = delete;
  Group& operator=(const Group&) = delete;

  // Adds a field made from `args` and returns it for setting up.
  template <class F, class... Args>
  F& Add(Args&&... args) {
    auto field = std::make_unique<F>(std::forward<Args>(args)...);
    F& ref = *field;
    fields_.push_back(std::move(field));
    ref.SetWidth(FieldWidth());
    return ref;
  }

  std::size_t Size() const { return fields_.size(); }
  Field& At(std::size_t i) const { return *fields_[i]; }

  // Cells across; 0: as wide as the fields are by themselves.
  void SetWidth(int width);
  // Rows of the whole view, help line included: longer content scrolls to
  // keep the focused field in view, shorter is filled with blank lines.
  // 0: as high as the content.
  void SetHeight(int height) { height_ = height > 0 ? height : 0; }
  void ShowHelp(bool on) { show_help_ = on; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool ShowsHelp() const { return show_help_; }

  // The fields, the focused one marked, and the help line for `nav` (the
  // form's keys) and the focused field's.
  Block View(std::size_t focused, const std::vector<Binding>& nav) const;

 private:
  int FieldWidth() const;

  std::vector<std::unique_ptr<Field>> fields_;
  int width_ = 0;
  int height_ = 0;
  bool show_help_ = true;
};

class Form {
 public:
  Form() = default;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  Group& AddGroup();
  std::size_t GroupCount() const { return groups_.size(); }
  Group& GroupAt(std::size_t i) const { return *groups_[i]; }

  // Width and height of the form, passed on to every group.
  void SetWidth(int width);
  void SetHeight(int height);
  void ShowHelp(bool on);

  // What Update returns when the form is submitted or abandoned.
  void OnSubmit(Cmd cmd) { on_submit_ = std::move(cmd); }
  void OnAbort(Cmd cmd) { on_abort_ = std::move(cmd); }

  // Focuses the first field and starts the first computations of options.
  Cmd Init();
  // Keys and pastes, and the answers of the form's own computations; other
  // messages, and everything once the form has ended, are ignored.
  Cmd Update(const Msg& msg);
  // The current group.
  Block View() const;

  FormState State() const { return state_; }
  std::size_t CurrentGroup() const { return group_; }
  std::size_t CurrentField() const { return field_; }
  Field* Focused() const;

 private:
  Cmd Next();
  Cmd Prev();
  Cmd End(FormState state);
  void Move(std::size_t group, std::size_t field);
  Cmd SyncAll();
  std::vector<Binding> NavKeys() const;

  std::vector<std::unique_ptr<Group>> groups_;
  std::size_t group_ = 0;
  std::size_t field_ = 0;
  FormState state_ = FormState::kRunning;
  Cmd on_submit_;
  Cmd on_abort_;
};

}  // namespace tavro::term
