#pragma once
#include "Job.h"
#include "Session.h"

namespace conv {

// "IMAGE": one image file per page.
void ConvertImage(const Job &job, Session &session);
// "MultipageTIFF": one TIFF file, one directory per page.
void ConvertMultipageTiff(const Job &job, Session &session);

} // namespace conv
