#pragma once

#include <QString>
#include <stdexcept>

namespace ostra {

class ReportSaveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Writes the report text to `path` in Windows-1256, exactly as given. The file is replaced only
// once the whole new content is safely written: after any failure an existing file is untouched
// and nothing partial is left behind. Throws ReportSaveError with the reason.
void saveReportFile(const QString &text, const QString &path);

} // namespace ostra
