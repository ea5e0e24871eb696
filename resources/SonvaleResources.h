#pragma once

// Registers the compiled resource collection (style sheet, run-time forms, images).
// Call it once before anything reads a ":/" path; calling it again does no harm.
void initSonvaleResources();
