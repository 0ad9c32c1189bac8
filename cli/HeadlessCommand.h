#pragma once

// `pdfbatch --convert`: the window's conversions without a window. Creates only a
// QCoreApplication, so it needs no display. Returns the process exit code.
int RunHeadlessCommand(int argc, char *argv[]);
