#pragma once

class QDialog;

// Gives a dialog the size its layout needs (at least its designed size), fixes it so the user
// cannot resize it, then centres it over its owner with that final size: top first, then
// left, not clamped. Dialogs call it when they are shown, after taking their font.
void FitAndCentre(QDialog *dialog);
