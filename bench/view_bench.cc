// What a frame of tavro-tui costs: the items table at 200 rows and the board
// at 200 cards, drawn whole (View, then every cell painted as after a
// resize), at 200x60 and 80x24; and one cursor-down keystroke from the key
// message to the bytes written (Update, View and the renderer's difference
// against the last frame), within what is shown and, apart, when it
// scrolls the list. The goals: a full frame under 2 ms, a keystroke under
// 0.5 ms and under 1 KB written.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/model.h"
#include "i18n/i18n.h"
#include "term/renderer.h"
#include "tests/support/fake_app_service.h"

namespace {

using tavro::Context;
using tavro::app::Model;
namespace api = tavro::api;
namespace app = tavro::app;
namespace term = tavro::term;

constexpr int kItems = 200;

// Rows as a busy project has them: five states, owners with letters beyond
// ASCII, titles of every length up to two card lines.
std::vector<app::ListedItem> Rows() {
  static const char* const kOwners[] = {"Ayşe Demir", "Mehmet Kaya", "Ada Lovelace", "山田太郎"};
  static const char* const kPriorities[] = {"none", "low", "medium", "high", "urgent"};
  std::vector<app::ListedItem> rows;
  for (int i = 0; i < kItems; ++i) {
    app::ListedItem r;
    r.Code = "MOB-" + std::to_string(1000 + i);
    r.StateId = 1 + i % 5;
    r.StateName = "State " + std::to_string(r.StateId);
    r.Priority = kPriorities[i % 5];
    if (i % 4) r.OwnerName = kOwners[i % 4];
    r.Title = "Çıkışta oturum kapanmıyor, " + std::string(static_cast<std::size_t>(i % 30), 'x');
    rows.push_back(std::move(r));
  }
  return rows;
}

std::vector<api::State> States() {
  std::vector<api::State> out;
  for (int i = 1; i <= 5; ++i) {
    api::State s;
    s.Id = i;
    s.Name = s.Label = "State " + std::to_string(i);
    s.Order = i;
    s.Category = "todo";
    out.push_back(s);
  }
  return out;
}

// A model on the project's items, as a list or as a board, in a window of
// `w` by `h`.
std::unique_ptr<Model> OnItems(int w, int h, bool board) {
  tavro::i18n::Use("en");
  auto fake = std::make_shared<tavro::testing::FakeAppService>();
  api::Project p;
  p.Id = 1;
  p.Code = "MOB";
  p.Name = "Mobile";
  fake->projects = {p};
  auto m = std::make_unique<Model>(Context::Background(), fake, nullptr);
  m->Update(term::ResizeMsg{w, h});
  m->Update(app::ProjectsMsg{fake->projects});
  m->Update(term::KeyMsg{"tab", ""});
  m->Update(term::KeyMsg{"enter", ""});
  m->Update(app::ItemsMsg{Rows(), std::string(app::kOpenQuery), "MOB"});
  if (board) {
    m->Update(term::KeyMsg{"b", "b"});
    m->Update(app::StatesMsg{States(), "MOB"});
  }
  return m;
}

void FullFrame(benchmark::State& state, bool board) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  auto m = OnItems(w, h, board);
  term::Renderer renderer;
  std::size_t bytes = 0;
  for (auto _ : state) {
    renderer.Invalidate();
    if (m->board) m->board->drawn.clear();  // as when new rows have just come
    const std::string out = renderer.Render(m->View(), {w, h});
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_ItemsFrame(benchmark::State& state) { FullFrame(state, false); }
void BM_BoardFrame(benchmark::State& state) { FullFrame(state, true); }

// Down `span` rows (or cards) and back up, one per keystroke, so that every
// keystroke moves the cursor: within what is shown, or, with `scroll`,
// through the whole list, so that most keystrokes scroll it.
void CursorDown(benchmark::State& state, bool board, bool scroll) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  auto m = OnItems(w, h, board);
  term::Renderer renderer;
  renderer.Render(m->View(), {w, h});
  const term::KeyMsg down{"down", ""};
  const term::KeyMsg up{"up", ""};
  const int shown = board ? 2 : m->items.Height() - 2;  // the rows or cards in view, less one
  const int span = !scroll ? shown : board ? kItems / 5 - 1 : kItems - 1;
  std::size_t bytes = 0;
  std::size_t keys = 0;
  for (auto _ : state) {
    const bool going_down = (keys / span) % 2 == 0;
    m->Update(going_down ? down : up);
    const std::string out = renderer.Render(m->View(), {w, h});
    bytes += out.size();
    ++keys;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes/key"] = static_cast<double>(bytes) / static_cast<double>(keys);
}

void BM_ItemsCursorDown(benchmark::State& state) { CursorDown(state, false, false); }
void BM_BoardCursorDown(benchmark::State& state) { CursorDown(state, true, false); }
void BM_ItemsCursorDownScrolling(benchmark::State& state) { CursorDown(state, false, true); }
void BM_BoardCursorDownScrolling(benchmark::State& state) { CursorDown(state, true, true); }

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({200, 60})->Args({80, 24})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_ItemsFrame)->Apply(Sizes);
BENCHMARK(BM_BoardFrame)->Apply(Sizes);
BENCHMARK(BM_ItemsCursorDown)->Apply(Sizes);
BENCHMARK(BM_BoardCursorDown)->Apply(Sizes);
BENCHMARK(BM_ItemsCursorDownScrolling)->Apply(Sizes);
BENCHMARK(BM_BoardCursorDownScrolling)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
