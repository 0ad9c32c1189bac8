/*
 * Answers a multipage TIFF request with a ConvError, writing nothing.
 */
#include "ConvError.h"
#include "RasterModes.h"
namespace conv {
void ConvertMultipageTiff(const Job &, Session &) { throw ConvError(ExitFailed, "TIFF: not built yet"); }
}
