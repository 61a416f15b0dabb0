#pragma once

// Registers the in-round tutorial's component types.
void RegisterTutorialComponents();
