// The smallest C++ program that prints a line: what start-up costs without
// any library of ours.
#include <cstdio>

int main() {
  std::fputs("minimal\n", stdout);
  return 0;
}
