#include "Session.h"

#include <cstdio>

namespace conv {

void Session::warn(int pageNumber, const std::string &message) const
{
    std::fprintf(stderr, "warning: page %d: %s\n", pageNumber, message.c_str());
    std::fflush(stderr);
}

} // namespace conv
