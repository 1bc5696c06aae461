#pragma once

/// Builds the process-wide objects in their start-up order - the memory pool, the scene model, the
/// error state, the polygon tessellation holder - and registers their teardowns to run at exit in
/// reverse order. A program calls it from one static initialiser of its main file; later calls do
/// nothing.
void StartProcessObjects();

/// Sets SIGXFSZ to be ignored, so that a write past the file-size limit (ulimit -f) fails with
/// EFBIG and the writer records it as a failed export, instead of the signal ending the process
/// with a partial file and no report. Both programs call it first thing in main.
void IgnoreFileSizeLimitSignal();
