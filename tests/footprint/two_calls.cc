// A program the size of the terminal program's use of the client: two typed
// calls. The footprint test reads its symbols to prove that the other
// operations of the generated client are not linked in.
#include <cstdio>

#include "api/gen/client.h"
#include "api/gen/core.h"
#include "http/curl_doer.h"

int main(int argc, char** argv) {
  using namespace tavro;
  auto c = api::NewClientWithResponses(argc > 1 ? argv[1] : "http://127.0.0.1:1/",
                                       {api::WithHTTPClient(http::NewHTTPClient({}))});
  if (!c) return 1;
  auto ctx = Context::Background();
  auto item = c->PmItemWithResponse(ctx, "acme", "ABC-1");
  auto states = c->PmStatesWithResponse(ctx, "acme", 1);
  std::printf("%d %d\n", item ? item->StatusCode() : 0, states ? states->StatusCode() : 0);
  return 0;
}
