#pragma once

#include <QString>

// Names of program files as the file dialogs return them: one program in a "*.pro" file, the
// sixteen programs in a "*.pros" file.
namespace ProgramFileName
{
inline const QString kProgramSuffix = QStringLiteral("pro");

// The suffix a file dialog filter names: "pros" for "Program File (*.pros)"; empty if none.
QString filterSuffix(const QString& filter);

// A typed name without suffix gets "." + suffix, so the file shows under the open dialog's
// filter. When opening, only a name that does not exist as typed gets it. An empty path (a
// cancelled dialog) stays empty.
QString withSuffix(const QString& path, const QString& suffix, bool save);
} // namespace ProgramFileName
