/*
 * Returns the revision string that the build defines as TAVRO_REVISION.
 */
#include "cmd/tavro/env.h"

namespace tavro::cmd {

std::string_view Revision() { return TAVRO_REVISION; }

}  // namespace tavro::cmd
