// The command-line program. For now it knows only its version; the command
// tree comes with the commands.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
      std::fputs("tavro version " TAVRO_REVISION "\n", stdout);
      return 0;
    }
  }
  std::fputs("tavro: no commands yet\n", stderr);
  return 1;
}
