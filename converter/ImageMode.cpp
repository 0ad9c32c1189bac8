/*
 * Ends an IMAGE conversion with ConvError, reading neither job nor session.
 */
#include "ConvError.h"
#include "RasterModes.h"
namespace conv {
void ConvertImage(const Job &, Session &) { throw ConvError(ExitFailed, "IMAGE: not built yet"); }
}
