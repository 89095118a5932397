// Wrapped files: a copy of the unwrapper program (BHY for the Mac file, BHX
// for the Windows file) followed by the WrappedPayload: PayloadMarker,
// "VTwrap_v01", the WrapTable, the pieces of non-zero size, 0xFF and the
// package name.
#pragma once

#include <cstdint>

// The worker that the second packaging screen starts: compresses the row
// stack, writes the header, writes "<name> MacOSX" and "<name> Windows.exe"
// into Demo_Packages/<name>/ (Demo_Keynotes/<name>/ when gPlayerFlags entry
// 20 is 2) and removes the temporary files. Publishes gPackageStepNumber 1 to
// 5 and gProgressDecaPercent; finished when the step is 5 and the progress
// 1000. A refusal (a missing piece, a limit the format cannot hold) shows an
// alert, writes nothing more and leaves the code, negative, in
// gProgressDecaPercent.
void finishStandardPackage();

// Writes one wrapped file: program, then pieces[0..count-1] (null or "" =
// absent, size 0), crop width and height in the table, the name last. It is
// built under outPath + ".tmp", checked against its expected size and renamed
// over outPath. 0, or a negative code with the reason in why.
int writeWrappedFile(const char* program, const char* const* pieces, int count, int cropW,
                     int cropH, const char* name, const char* outPath, char* why, int whySize);
