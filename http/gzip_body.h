// The decoded form of a gzip answer, made as it is read. Decoding in the
// HTTP library would hand over all that one network read expands to, and a
// read of a few kilobytes can expand a thousandfold: here no more is decoded
// than the reader asks for, so what a reader holds is the reader's to bound.
#pragma once

#include <memory>

#include "http/http.h"

namespace tavro::http {

// Reads `raw`, a gzip stream, and gives its content; a `raw` without a
// single byte gives nothing. A stream that is not gzip, is cut short or does
// not check out fails the read that meets it.
// zlib is opened the first time a body is read.
std::unique_ptr<BodyReader> GunzipBody(std::unique_ptr<BodyReader> raw);

}  // namespace tavro::http
