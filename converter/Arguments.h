#pragma once
#include <string>
#include <vector>

#include "Job.h"

namespace conv {

inline constexpr int kArgumentCount = 23;

// The canonical words of the command line.
namespace words {
inline const char *const ColorMono = "Monochrome (Black and White)";
inline const char *const ColorGray24 = "Grayscale 24-bit";
inline const char *const ColorGray32 = "Grayscale 32-bit";
inline const char *const ColorRgb24 = "Colored 24-bit, Truecolor";
inline const char *const ColorRgb32 = "Colored 32-bit, Truecolor";
} // namespace words

// The 23 positions (argv[1..23]) as a Job. Words are matched without regard to letter case and
// stored in their canonical spelling. Every position the mode uses is checked; a bad word or
// an impossible number throws ConvError with exit code 1 and a message naming the position.
// Positions that belong to another mode are taken when they parse and otherwise ignored, so
// that a stray value in the settings of one format never breaks the others. Optional settings
// `Key=Value` may follow the 23 positions; an unknown key or value throws ConvError (exit 1)
// naming the argument.
Job parseArguments(const std::vector<std::string> &args);

std::string helpText();
std::string versionText();

} // namespace conv
