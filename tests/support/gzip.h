// Gzip answers for tests of what the programs do with compressed bodies.
#pragma once

#include <cstddef>
#include <string>

namespace tavro::testing {

// The gzip form of `n` zero bytes (n at least 1). The deflate stream is
// written out directly, not compressed, so that one of gigabytes, about
// 160 times smaller, is made in milliseconds.
std::string GzipZeros(std::size_t n);

}  // namespace tavro::testing
