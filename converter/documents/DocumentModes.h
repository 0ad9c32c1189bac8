#pragma once
#include "Job.h"
#include "Session.h"

namespace conv {

// The editable document modes. Each writes the job's output path through session.out (staged;
// the caller commits), warns for every page or image it cannot read, and throws ConvError
// (exit code 3) when no page could be converted or the output cannot be written.
void ConvertWord(const Job &job, Session &session);  // RTF in the .doc file, or a .docx package
void ConvertExcel(const Job &job, Session &session); // BIFF8 workbook, or a .xlsx one
void ConvertHtml(const Job &job, Session &session);  // HTML5, images embedded or in <base>_files/

} // namespace conv
