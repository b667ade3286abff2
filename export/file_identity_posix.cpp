/*
 * Compares two paths by the device and inode numbers that stat reports, so a link and its target
 * match.
 */
#ifndef _WIN32
#include <sys/stat.h>

#include "export/file_identity.h"

namespace dwg {

bool same_file(const char* first_path, const char* second_path) {
  struct stat first {};
  struct stat second {};
  if (stat(first_path, &first) != 0 || stat(second_path, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace dwg
#endif
