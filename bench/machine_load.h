// The machine's load as /proc/loadavg gives it, printed beside a
// benchmark's ratios: the machine is shared, and a ratio taken while other
// work runs says how far to trust it.
#pragma once

#include <fstream>
#include <string>

namespace tavro::bench {

// "load 1.02 0.87 0.65 (1, 5, 15 min)", or "load unknown".
inline std::string MachineLoad() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  if (!(in >> one >> five >> fifteen)) return "load unknown";
  return "load " + one + " " + five + " " + fifteen + " (1, 5, 15 min)";
}

}  // namespace tavro::bench
