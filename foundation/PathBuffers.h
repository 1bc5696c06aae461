// The process-wide path buffers shared by the shell, the reader and the writer.
#pragma once

#include <cstddef>

/// Capacity of every path buffer, the terminating zero included: the platform's longest path.
constexpr size_t kPathCapacity = 4096;

/// The path as chosen in the dialog, from the profile or on the command line.
char *GetInputPath();
/// The copy of the input path that the header check and the load open.
char *GetImportPath();
/// The output path shown in the dialog; only displayed, never written to.
char *GetShownOutputPath();
/// The path the writer writes: the import path with its last three characters replaced by "vek7q".
char *GetWrittenOutputPath();
/// The input file dialog's initial folder.
char *GetInputDialogFolder();
/// The output file dialog's initial folder (stays empty).
char *GetOutputDialogFolder();
/// The output file dialog's file name.
char *GetOutputDialogFile();

/// Copies the zero-terminated `source` into the path buffer `target`. Returns false, leaving `target`
/// empty, when the source does not fit kPathCapacity.
bool CopyPath(char *target, const char *source);

/// Writes into `target` the written output path for `importPath`: the path less its last three
/// characters, followed by "vek7q" (a path of fewer than three characters is followed by "vek7q"
/// whole). Returns false, leaving `target` empty, when the result does not fit kPathCapacity.
bool DeriveWrittenOutputPath(char *target, const char *importPath);
