#pragma once

/// Builds the process-wide objects in their start-up order - the memory pool, the scene model, the
/// error state, the polygon tessellation holder - and registers their teardowns to run at exit in
/// reverse order. A program calls it from one static initialiser of its main file; later calls do
/// nothing.
void StartProcessObjects();
