#pragma once

// Registers the drop-zone, theme-controller and round-setup components with their serialised
// fields, so templates and scenes can name them.
void RegisterPlayspaceComponentsB();
