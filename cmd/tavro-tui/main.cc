// The full-screen program. For now it knows only its version.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-version") == 0 || std::strcmp(argv[i], "--version") == 0) {
      std::fputs("tavro-tui " TAVRO_REVISION "\n", stdout);
      return 0;
    }
  }
  std::fputs("tavro-tui: not built yet\n", stderr);
  return 1;
}
