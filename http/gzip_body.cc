/*
 * Wraps a raw body reader and inflates its gzip stream on demand, loading zlib's three entry
 * points from the shared library on the first read. GunzipReader pulls compressed bytes from the
 * raw reader into a fixed input buffer and runs inflate straight into the caller's buffer,
 * returning as soon as any output exists. A failure is remembered, so every later read repeats it,
 * and Close ends the zlib state and closes the raw reader.
 */
#include "http/gzip_body.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "base/shared_library.h"

namespace tavro::http {

namespace {

constexpr const char* kLibraryName = "libz.so.1";

// zlib is opened on the first decoding: it is no reason to load a library
// at start-up (libcurl, which needs it, is loaded on the first request too).
struct Zlib {
  decltype(&::inflateInit2_) init = nullptr;
  decltype(&::inflate) inflate = nullptr;
  decltype(&::inflateEnd) end = nullptr;
};

// Fails when the library cannot be opened or when any of the three symbols is missing; Complete
// names the library in its error.
Result<Zlib> OpenZlib() {
  auto opened = OpenSharedLibrary(kLibraryName);
  if (!opened) return Fail(opened.error());
  Zlib lib;
  SymbolBinder symbols(*opened);
  symbols.Bind("inflateInit2_", lib.init);
  symbols.Bind("inflate", lib.inflate);
  symbols.Bind("inflateEnd", lib.end);
  if (auto complete = symbols.Complete(kLibraryName); !complete) return Fail(complete.error());
  return lib;
}

// The result, failure included, sits in a function-local static, so the pointer returned stays
// valid for the program's life and every reader shares it.
Result<const Zlib*> LoadZlib() {
  static OnceValue<Result<Zlib>> loaded;
  const Result<Zlib>& lib = loaded.Get(OpenZlib);
  if (!lib) return Fail(lib.error());
  return &*lib;
}

class GunzipReader final : public BodyReader {
 public:
  explicit GunzipReader(std::unique_ptr<BodyReader> raw) : raw_(std::move(raw)) {}
  ~GunzipReader() override { Close(); }

  Result<std::size_t> Read(char* buf, std::size_t n) override;
  void Close() override;

 private:
  Status Start();
  Error Failed(std::string why);

  std::unique_ptr<BodyReader> raw_;
  const Zlib* zlib_ = nullptr;
  z_stream stream_{};
  bool started_ = false;
  bool ended_ = false;
  bool raw_ended_ = false;
  std::optional<Error> failure_;
  // Compressed input taken from the raw reader; stream_.next_in points into it until inflate has
  // used it up.
  char in_[16384];
};

Status GunzipReader::Start() {
  auto zlib = LoadZlib();
  if (!zlib) return Fail(zlib.error());
  zlib_ = *zlib;
  // 16 + 15: a gzip wrapper around a window of up to 32 KiB.
  if (zlib_->init(&stream_, 16 + MAX_WBITS, ZLIB_VERSION, static_cast<int>(sizeof stream_)) != Z_OK)
    return Fail("gzip: cannot start decoding");
  started_ = true;
  return {};
}

Error GunzipReader::Failed(std::string why) {
  failure_ = Error("gzip: " + std::move(why));
  return *failure_;
}

Result<std::size_t> GunzipReader::Read(char* buf, std::size_t n) {
  if (failure_) return Fail(*failure_);
  // A zero-length request returns 0 without touching the stream, the same value that marks the
  // end.
  if (ended_ || n == 0) return 0;
  if (!started_) {
    if (auto st = Start(); !st) return Fail(Failed(st.error().Text()));
  }
  stream_.next_out = reinterpret_cast<Bytef*>(buf);
  // avail_out is zlib's uInt, so a larger request is served only in part; the loop below stops
  // once inflate has written anything at all.
  stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(n, UINT32_MAX));
  const uInt room = stream_.avail_out;
  while (stream_.avail_out == room) {
    if (stream_.avail_in == 0) {
      if (raw_ended_) {
        // No body at all (a 204 labelled gzip) is an empty answer, as it
        // was when libcurl decoded; a stream that has begun is cut short.
        if (stream_.total_in == 0) {
          ended_ = true;
          break;
        }
        return Fail(Failed("unexpected end of data"));
      }
      auto got = raw_->Read(in_, sizeof in_);
      if (!got) return Fail(got.error());
      if (*got == 0) {
        raw_ended_ = true;
        continue;
      }
      stream_.next_in = reinterpret_cast<Bytef*>(in_);
      stream_.avail_in = static_cast<uInt>(*got);
    }
    const int rc = zlib_->inflate(&stream_, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) {
      ended_ = true;
      break;
    }
    // Z_BUF_ERROR only says no progress was possible with the input at hand, so the loop goes back
    // for more raw bytes instead of failing.
    if (rc != Z_OK && rc != Z_BUF_ERROR)
      return Fail(Failed(stream_.msg ? stream_.msg : "invalid data"));
  }
  return room - stream_.avail_out;
}

void GunzipReader::Close() {
  // end releases zlib's state; clearing started_ keeps a second Close, as the destructor's, from
  // ending it again, and ended_ makes later reads return 0.
  if (started_) zlib_->end(&stream_);
  started_ = false;
  ended_ = true;
  if (raw_) raw_->Close();
}

}  // namespace

std::unique_ptr<BodyReader> GunzipBody(std::unique_ptr<BodyReader> raw) {
  return std::make_unique<GunzipReader>(std::move(raw));
}

}  // namespace tavro::http
