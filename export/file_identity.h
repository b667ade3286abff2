#pragma once

namespace dwg {

// True when both paths lead to one existing file, compared by its identity on
// the file system: links and other spellings of a path name the same file.
bool same_file(const char* first_path, const char* second_path);

}  // namespace dwg
