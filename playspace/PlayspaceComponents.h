#pragma once

// Registers the play space's component types (manipulatives, drop zones, drag regions, spawn
// points, out-of-bounds handling, themes), so templates and scenes can name them.
void RegisterPlayspaceComponents();
