// The per-user profile: an INI file that the parent application writes and this system only reads.
#pragma once

#include <cstddef>

/// Capacity of the profile's path, the terminating zero included.
constexpr size_t kProfilePathCapacity = 4096;

/// Names the profile file ${XDG_CONFIG_HOME:-$HOME/.config}/`folder`/`profileName`.ini (an empty
/// or relative XDG_CONFIG_HOME counts as unset). Returns false, leaving no profile named so that
/// every value reads as empty, when no usable root is set or the path does not fit
/// kProfilePathCapacity.
bool SetProfileLocation(const char *folder, const char *profileName);

/// The profile file named by SetProfileLocation, or "" when none is named.
const char *GetProfilePath();

/// Copies the value `name` of section `section` of the profile file into `out` (`capacity` bytes,
/// zero-terminated). Returns true when the value was found and fits; otherwise `out` is empty: for a
/// missing file, section or value, an unreadable file, a path that is not a regular file (a
/// directory, a FIFO, a device: read without waiting), or a value of `capacity` bytes or more.
bool GetProfileString(const char *section, const char *name, char *out, size_t capacity);

/// The same lookup over INI text in memory (`length` bytes, not necessarily zero-terminated).
/// Sections "[name]" and values "name = value" match their names without regard to ASCII case; the
/// first match in the text wins; blanks around names and values are trimmed; lines whose first
/// non-blank character is ';' or '#' are comments; CRLF line ends and a leading UTF-8 byte-order
/// mark are accepted; other lines are ignored.
bool FindProfileValue(const char *text, size_t length, const char *section, const char *name, char *out,
                      size_t capacity);
