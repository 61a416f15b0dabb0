// Packs the content source folder into a catalog and bundles:
//   quorvel_pack <source folder> <output folder> [--bundle-prefix PREFIX]
#include <cstdio>
#include <string>

#include "platform/content/ContentPacker.h"

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--bundle-prefix")) {
    std::fprintf(stderr, "usage: quorvel_pack <source folder> <output folder> [--bundle-prefix PREFIX]\n");
    return 2;
  }
  platform::PackOptions options;
  if (argc == 5) options.bundleLocationPrefix = argv[4];
  const platform::PackReport report = platform::PackContent(argv[1], argv[2], options);
  if (!report.ok) {
    std::fprintf(stderr, "quorvel_pack: %s\n", report.error.c_str());
    return 1;
  }
  std::printf("quorvel_pack: %zu assets in %zu bundles (%llu bytes) -> %s\n", report.assets, report.bundles,
              static_cast<unsigned long long>(report.bytes), argv[2]);
  return 0;
}
