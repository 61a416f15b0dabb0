#pragma once

// Registers the manipulative, drag-region, spawn-point and out-of-bounds components with their
// serialised fields, so templates and scenes can name them.
void RegisterPlayspaceComponentsA();
