// The bounds that keep the bridge's peers, the AI client on one side and
// the remote server on the other, from making it hold memory without end
// or list tools forever. Each bound is one of the whole bridge, not only of
// one message: calls at once and calls waiting do not multiply them past
// what is said below. The program runs with the defaults; tests pass small
// ones, so that each bound is tried with a little data.
//
// What the defaults let the peers make the bridge hold at most, roughly, as
// measured with each bound reached at once (a message is checked and
// sliced, never parsed whole, and only the members it needs are looked
// for, so what it costs follows its size, however small its tokens):
//  - the client's line being read, as it grows: 2 x 64 MiB;
//  - the ids and parameters of the calls under way, with the copies that a
//    running call makes of them to send them, or of its id to answer:
//    3 x 64 MiB;
//  - the answers of the calls running at once (Server::kMaxCalls), each at
//    most twice its size from the remote's answer to the client's line, or
//    three times for an error whose bulk is its message (held as text and
//    as the error that carries it), whatever characters it holds: it is
//    decoded in one pass, with no parser that would copy it and keep its
//    buffers with the thread, and written again with only the escapes that
//    JSON requires, taking no more room than the remote's own text:
//    8 x 3 x 16 MiB;
//  - the tool list, kept: a tool costs some 250 bytes beside its
//    descriptor, so 16 MiB of the smallest tools a list can hold (some
//    45 bytes each) take 6 x 16 MiB; and written as one answer: 16 MiB;
// some 800 MiB in all, with the rest of the program under 1 GiB.
#pragma once

#include <chrono>
#include <cstddef>

#include "base/context.h"

namespace tavro::mcp {

struct Bounds {
  // Bytes of one message from the client, a line of its input.
  std::size_t longest_line = std::size_t{64} << 20;
  // Bytes of one answer of the remote, or of one event of its event
  // streams. A tool result is read by a model, whose context holds a few
  // MiB of text: this is room for several times that, far less than an
  // answer of the service may hold.
  std::size_t longest_answer = std::size_t{16} << 20;
  // Calls that may wait for one of the calls running to end, and bytes of
  // ids and parameters that the calls under way, running or waiting, may
  // hold together: room for one call as long as the longest line. A call
  // past either is answered that the bridge is busy.
  std::size_t waiting_calls = 32;
  std::size_t call_bytes = std::size_t{64} << 20;
  // Pages of the remote's tool list, and bytes of its tool descriptors.
  std::size_t tool_pages = 1000;
  std::size_t tool_bytes = std::size_t{16} << 20;
  // How long what is under way may still take once the client's input has
  // ended: the calls already read, or the handshake and the tool list.
  Clock::duration end_grace = std::chrono::seconds(2);
};

}  // namespace tavro::mcp
