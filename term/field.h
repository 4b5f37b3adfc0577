// The fields of a form (term/form.h). Each field is bound to a variable of
// the caller: it takes its starting answer from it and writes every answer
// the user gives straight back, so that a field computed from another one
// sees the new answer at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "term/binding.h"
#include "term/block.h"
#include "term/choice.h"
#include "term/cmd.h"
#include "term/msg.h"

namespace tavro::term {

// What a key does to the form rather than to the field.
enum class Nav { kNone, kNext, kPrev };

// The answer of a field's background computation of its options. Fields are
// numbered across the whole process, so a form never takes a message meant
// for another, and each computation has a generation, so an answer that a
// newer computation has overtaken is dropped.
struct OptionsLoadedMsg {
  std::uint64_t field = 0;
  std::uint64_t generation = 0;
  std::vector<Option> options;
};

class Field {
 public:
  Field();
  virtual ~Field() = default;
  Field(const Field&) = delete;
  Field& operator=(const Field&) = delete;

  std::uint64_t Id() const { return id_; }
  const std::string& TitleText() const { return title_; }

  void Focus();
  void Blur();
  bool Focused() const { return focused_; }

  // Cells for the field, title and widget alike; 0 leaves the widget's own.
  virtual void SetWidth(int width) { width_ = width; }
  int Width() const { return width_; }

  // Keys and pastes while focused; the answer goes into the variable.
  virtual Cmd Update(const Msg& msg) = 0;
  // Whether `key` leaves the field, and which way.
  virtual Nav Navigation(const KeyMsg& key) const;
  // Whether the field needs `key` although the form would take it (esc
  // closing a filter line rather than abandoning the form).
  virtual bool Holds(const KeyMsg&) const { return false; }
  // Judges the answer before the user may leave forward: the complaint is
  // kept and shown until the answer changes.
  virtual bool Check() { return true; }
  const std::optional<std::string>& Complaint() const { return complaint_; }

  // Starts what the field computes from other answers when they changed.
  virtual Cmd Sync() { return {}; }
  // Takes the answer of one of the field's own computations; false when
  // the message is not for this field.
  virtual bool Take(const OptionsLoadedMsg&) { return false; }

  // Title, widget and complaint.
  Block View() const;
  // The field's own keys for the help line.
  virtual std::vector<Binding> Keys() const = 0;

 protected:
  virtual Block Widget() const = 0;
  virtual void OnFocus(bool) {}

  std::string title_;
  std::string description_;
  std::optional<std::string> complaint_;

 private:
  std::uint64_t id_;
  bool focused_ = false;
  int width_ = 0;
};

// The title and description setters of every field, returning the field
// itself so that a field is set up in one expression.
template <class Self>
class FieldOf : public Field {
 public:
  Self& Title(std::string title) {
    title_ = std::move(title);
    return static_cast<Self&>(*this);
  }
  Self& Description(std::string text) {
    description_ = std::move(text);
    return static_cast<Self&>(*this);
  }
};

}  // namespace tavro::term
