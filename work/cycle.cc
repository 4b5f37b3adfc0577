// A project's current cycle. Only the full-screen program asks for it; a
// project between cycles is an ordinary state, not a failure.
#include "client/service_error.h"
#include "work/answer.h"
#include "work/session.h"

namespace tavro::work {

Result<std::optional<api::Cycle>> Session::CurrentCycle(const Context& ctx,
                                                        std::int64_t project_id) const {
  auto cycle = Fetch(&api::PmCycleCurrentResponse::JSON200, [&](const auto& c) {
    return c.PmCycleCurrentWithResponse(ctx, slug, project_id);
  });
  if (cycle) return std::optional<api::Cycle>(std::move(*cycle));
  const auto* service = cycle.error().As<client::ServiceError>();
  if (service && service->Status == 404) return std::optional<api::Cycle>();
  return Fail(cycle.error());
}

}  // namespace tavro::work
