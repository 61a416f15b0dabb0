#pragma once

// Registers what shows the round to the child: the round lights, the reacting decorations and
// particles, the effects registry and scene effects, the UI particles, the mascot, and the
// overlays: the objective popup with the help button, the end-of-level overlay, arched text.
void RegisterRoundPresentationComponents();
