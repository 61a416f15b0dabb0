#pragma once

// Registers what shows the round to the child: the round lights, the reacting decorations and
// particles, the effects registry and scene effects, the UI particles and the mascot.
void RegisterRoundPresentationComponents();
